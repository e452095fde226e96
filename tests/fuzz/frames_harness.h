#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One fuzz input through the server's frame reader and request parser, and
// the fields of every parsed request through the conversions and encoders the
// request path uses. Shared by the libFuzzer target and the CTest run.
// Returns an empty string when every check holds, else what broke.
std::string KvFuzzOneInput(const uint8_t* data, size_t size);
