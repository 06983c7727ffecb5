      INDEX = N
