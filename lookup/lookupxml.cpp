/*
 * Builds a read-only XmlNode tree from answer text with QXmlStreamReader, and looks names up in it
 * without regard to case. parse keeps a stack of pointers to the open elements: each start tag
 * appends a child to the element on top, and character data goes to that top element.
 * FindNodeByName searches the tree depth-first, and FindNodeText builds on it. FormatXMLText
 * writes a tree from parse back out, indented by two spaces, and returns the input unchanged when
 * parse fails.
 */
#include "lookup/lookupxml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const XmlNode* XmlNode::child(const QString& childName) const
{
    // Only the first match is returned, so later siblings with the same name can be reached only
    // by walking children directly.
    for (const XmlNode& c : children)
        if (c.name.compare(childName, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

QString XmlNode::attribute(const QString& attrName) const
{
    // With duplicate attribute names the first one in document order wins.
    for (const auto& a : attributes)
        if (a.first.compare(attrName, Qt::CaseInsensitive) == 0) return a.second;
    return {};
}

bool XmlNode::hasAttribute(const QString& attrName) const
{
    for (const auto& a : attributes)
        if (a.first.compare(attrName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace LookupXml {

namespace {

QString positionedError(const QXmlStreamReader& r, const QString& message)
{
    return QStringLiteral("%1 (Zeile %2, Spalte %3)").arg(message).arg(r.lineNumber()).arg(r.columnNumber());
}

void finishText(XmlNode& node)
{
    // Text made only of blanks is dropped, but text with content keeps its surrounding whitespace:
    // "  \n " becomes empty, " ab " stays " ab ".
    if (node.text.trimmed().isEmpty()) node.text.clear();
}

} // namespace

XmlDocument parse(const QString& text)
{
    XmlDocument doc;
    QXmlStreamReader r(text);
    std::vector<XmlNode*> open; // the path from the root to the element being read
    int nodes = 0;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // Depth is checked first, so the node counter only counts elements that pass it.
            // Hitting a limit returns at once with loaded false and a partly built tree.
            if (open.size() >= size_t(kMaxDepth) || ++nodes > kMaxNodes) {
                doc.error =
                    positionedError(r, QStringLiteral("Die Antwort ist zu groß oder zu tief verschachtelt"));
                return doc;
            }
            XmlNode* node = &doc.root;
            if (!open.empty()) {
                // Only the top of open is ever appended to. Earlier siblings are already closed,
                // and every open ancestor lives in a vector that gets no new elements while that
                // ancestor is open, so the pointers in open stay valid.
                open.back()->children.emplace_back();
                node = &open.back()->children.back();
            }
            node->name = r.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.push_back(node);
        } else if (t == QXmlStreamReader::EndElement) {
            finishText(*open.back());
            open.pop_back();
        } else if (t == QXmlStreamReader::Characters && !open.empty()) {
            // Text collects across every Characters token of the element, so for "<a>x<b/>y</a>" a
            // gets "xy" and b gets nothing.
            open.back()->text += r.text();
        }
    }
    if (r.hasError()) {
        doc.error = positionedError(r, r.errorString());
        return doc;
    }
    // Empty or element-less input parses without a reader error, so this check is what reports it.
    doc.loaded = !doc.root.name.isEmpty();
    if (!doc.loaded) doc.error = QStringLiteral("Die Antwort enthält kein XML-Element");
    return doc;
}

const XmlNode* FindNodeByName(const XmlNode* node, const QString& name)
{
    if (!node) return nullptr;
    // Iterative, children in document order: depth is bounded by the parser,
    // but a wide tree must not cost recursion either.
    std::vector<const XmlNode*> stack{node};
    while (!stack.empty()) {
        const XmlNode* n = stack.back();
        stack.pop_back();
        // The starting node itself is tested first, and children are pushed in reverse so that the
        // first child is popped next, which gives pre-order document order.
        if (n->name.compare(name, Qt::CaseInsensitive) == 0) return n;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(&*it);
    }
    return nullptr;
}

QString FindNodeText(const XmlNode* node, const QString& name)
{
    const XmlNode* n = FindNodeByName(node, name);
    // A missing node and a node whose text is blank both give an empty string.
    return n ? n->text : QString();
}

namespace {

void writeNode(QXmlStreamWriter& w, const XmlNode& n)
{
    w.writeStartElement(n.name);
    for (const auto& a : n.attributes)
        w.writeAttribute(a.first, a.second);
    // Text is written before the children, so mixed content "x<b/>y" comes out as "xy<b/>".
    if (!n.text.isEmpty()) w.writeCharacters(n.text);
    for (const XmlNode& c : n.children)
        writeNode(w, c);
    w.writeEndElement();
}

} // namespace

QString FormatXMLText(const QString& text)
{
    const XmlDocument doc = parse(text);
    if (!doc.loaded) return text;
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    writeNode(w, doc.root);
    w.writeEndDocument();
    return out;
}

} // namespace LookupXml
