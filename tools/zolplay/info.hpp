// zolplay --info: what the loaders see in a file, with the header fields read directly.
#ifndef ZOLPLAY_INFO_HPP
#define ZOLPLAY_INFO_HPP

#include <string>

// Prints the description of one file on stdout; a load failure goes to stderr.
// Returns false when the library cannot load the file.
bool printInfo(const std::string& path);
// Whether a file is an XM or an S3M module, and the module format's name for messages.
bool isXm(const std::string& path);
bool isS3m(const std::string& path);
const char* moduleFormat(const std::string& path);

#endif
