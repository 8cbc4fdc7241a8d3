#include "framework/imageio/XmpParseLimit.h"

#include <QXmlStreamReader>

#include <vector>

namespace voska {
namespace {

constexpr qsizetype kMaxParsedXmpBytes = 1 << 20;
// The sum, over the parser's nodes, of the square of the named children each has: 6 000 properties side by side.
constexpr qint64 kMaxSiblingWork = qint64(6000) * 6000;

struct OpenElement {
    qint64 named = 0;             // named children and attributes so far
    bool isRdf = false;           // rdf:RDF
    bool sharesTopLevel = false; // an rdf:Description of rdf:RDF, whose properties join one tree with the others'
};

} // namespace

bool XmpWithinParseLimit(const QByteArray& packet)
{
    if (packet.size() > kMaxParsedXmpBytes)
        return false;
    QXmlStreamReader xml(packet);
    std::vector<OpenElement> open;
    qint64 topLevel = 0;
    qint64 work = 0;
    const auto named = [&](OpenElement& element) -> qint64& { return element.sharesTopLevel ? topLevel : element.named; };
    // (n + more)^2 - n^2, so that `work` stays the sum of squares.
    const auto add = [&](qint64& count, qint64 more) {
        work += more * (2 * count + more);
        count += more;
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
    return work <= kMaxSiblingWork;
}

} // namespace voska
