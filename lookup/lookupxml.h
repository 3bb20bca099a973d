#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <vector>

// A small read-only element tree of an answer: the names as written in the
// document ("zs:records"), attributes in their order and the character data
// directly inside each element. Built by QXmlStreamReader with limits, so
// that a hostile answer cannot exhaust the stack or the memory.
struct XmlNode
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text; // character data directly inside, empty when only blanks
    std::vector<XmlNode> children;

    // The first direct child of that name (case-insensitive), or null.
    const XmlNode* child(const QString& childName) const;
    QString attribute(const QString& attrName) const; // case-insensitive
    bool hasAttribute(const QString& attrName) const;
};

struct XmlDocument
{
    bool loaded = false;
    XmlNode root;  // the document element
    QString error; // the parser's message when not loaded
};

namespace LookupXml {

constexpr int kMaxDepth = 128;
constexpr int kMaxNodes = 500000;

XmlDocument parse(const QString& text);
// FindNodeByName: depth-first below (and including) node, names compared
// without regard to case; null when missing.
const XmlNode* FindNodeByName(const XmlNode* node, const QString& name);
// The text of that node, empty when missing.
QString FindNodeText(const XmlNode* node, const QString& name);
// The answer pretty-printed for the log; the text itself when it is not XML.
QString FormatXMLText(const QString& text);

} // namespace LookupXml
