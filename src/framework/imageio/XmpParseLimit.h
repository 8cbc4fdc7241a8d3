// How much XMP the XMP parser may be handed: it is needed to join or split a JPEG's packets and to read a TIFF's or
// WebP's metadata, and a hostile packet could keep it busy for minutes.
#pragma once

#include <QByteArray>

namespace voska {

// Whether `packet` is no larger than 1 MB, whose tree takes some fifty times that, and has not the thousands of
// properties side by side that the parser looks up one by one, in time that grows with the square of their number.
// Told in one pass over the text.
bool XmpWithinParseLimit(const QByteArray& packet);

} // namespace voska
