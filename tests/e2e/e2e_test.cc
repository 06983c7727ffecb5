#include <gtest/gtest.h>

TEST(EndToEnd, Placeholder) {}
