// Fetching a file over HTTPS into a local file.
#pragma once

#include <string>

struct CEDIUrlDownload {
  bool ok = false;
  std::string error;  // why it failed, for the log
};

// Downloads url into the file path, replaced only by a complete transfer. Only HTTPS (the
// server's certificate verified) is allowed, and plain HTTP to this machine (127.0.0.1,
// ::1, localhost) for local mirrors.
CEDIUrlDownload DownloadUrlToFile(const std::string& url, const std::string& path);
