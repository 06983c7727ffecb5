"""Kalvo's version, as CMakeLists.txt and MODULE.bazel give it."""

KALVO_VERSION = "1.23"
