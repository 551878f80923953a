// Recognising a dBase/FoxPro table by its header, for detection from the
// content: the header is trusted only when all its parts agree with each
// other and with the file's size, because a single version byte is also a
// letter or a digit that text files begin with.
#pragma once

#include <string>

// True when fileName starts with a consistent DBF header: a known version
// byte; field descriptors of 32 bytes ended by the byte 0x0D within the
// declared header length; fields that fit the declared record length; and
// the header and the declared records within the file's size.
bool HasConsistentDbfHeader(const std::string& fileName);
