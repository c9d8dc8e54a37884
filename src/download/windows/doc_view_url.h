// Where the handout viewer points its browser for a local file: PDF files open in the
// PDF reader page installed with the system's pdf.js; anything else opens as it is.
#pragma once

#include <string>

// The installed PDF reader page (Debian's libjs-pdf).
inline constexpr const char* kPdfViewerPage = "/usr/share/javascript/pdf/web/viewer.html";

bool IsPdfPath(const std::string& path);
// What the viewer's browser loads for a local file path (absolute): the PDF reader page
// with the file's URI for a PDF, else the path itself.
std::string DocViewUrl(const std::string& path, const std::string& pdfViewerPage = kPdfViewerPage);
