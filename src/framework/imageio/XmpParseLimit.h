// How much XMP the XMP parser may be handed: it is needed to join or split a JPEG's packets and to read a TIFF's or
// WebP's metadata, and a hostile packet could keep it busy for minutes.
#pragma once

#include <QByteArrayView>

#include <initializer_list>

namespace voska {

// Whether `packets`, parsed into one tree as a JPEG's main and extended packets are, are no larger than 1 MB
// together, whose tree takes some fifty times that, and have not the thousands of properties side by side that the
// parser looks up one by one, in time that grows with the square of their number. Told in one pass over the text.
bool XmpWithinParseLimit(std::initializer_list<QByteArrayView> packets);

} // namespace voska
