#include "framework/imageio/XmpParseLimit.h"

#include <QXmlStreamReader>

#include <vector>

namespace voska {
namespace {

constexpr qsizetype kMaxParsedXmpBytes = 1 << 20;
// The sum, over the parser's nodes, of the square of the named children each has. Measured: 4 000 properties side
// by side take 0.9 s of CPU to read from a JPEG's two packets and to write back into them, 6 000 take 1.6 s.
constexpr qint64 kMaxSiblingWork = qint64(4500) * 4500;

struct OpenElement {
    qint64 named = 0;             // named children and attributes so far
    bool isRdf = false;           // rdf:RDF
    bool sharesTopLevel = false; // an rdf:Description of rdf:RDF, whose properties join one tree with the others'
};

} // namespace

bool XmpWithinParseLimit(std::initializer_list<QByteArrayView> packets)
{
    qsizetype bytes = 0;
    for (QByteArrayView packet : packets)
        bytes += packet.size();
    if (bytes > kMaxParsedXmpBytes)
        return false;
    qint64 topLevel = 0;
    qint64 work = 0;
    // (n + more)^2 - n^2, so that `work` stays the sum of squares.
    const auto add = [&](qint64& count, qint64 more) {
        work += more * (2 * count + more);
        count += more;
    };
    for (QByteArrayView packet : packets) {
        QXmlStreamReader xml(QByteArray::fromRawData(packet.data(), packet.size()));
        std::vector<OpenElement> open;
        const auto named = [&](OpenElement& element) -> qint64& {
            return element.sharesTopLevel ? topLevel : element.named;
        };
        while (!xml.atEnd() && work <= kMaxSiblingWork) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::EndElement && !open.empty()) {
                open.pop_back();
            } else if (token == QXmlStreamReader::StartElement) {
                const QStringView name = xml.qualifiedName();
                // Array items are appended, not looked up.
                if (!open.empty() && name != u"rdf:li")
                    add(named(open.back()), 1);
                OpenElement element;
                element.isRdf = name == u"rdf:RDF";
                element.sharesTopLevel = name == u"rdf:Description" && !open.empty() && open.back().isRdf;
                open.push_back(element);
                qint64 properties = 0;
                for (const QXmlStreamAttribute& attribute : xml.attributes())
                    properties += attribute.prefix() != u"rdf" && attribute.prefix() != u"xml";
                add(named(open.back()), properties);
            }
        }
    }
    return work <= kMaxSiblingWork;
}

} // namespace voska
