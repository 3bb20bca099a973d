#pragma once

#include "platform/report/ReportExpression.h"

#include <QByteArray>
#include <QColor>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <memory>
#include <stdexcept>

// A report template of our own XML format (docs/REPORTS.md), parsed once and
// then shared read-only by every Report made from it. All measures in mm.
namespace report {

// A template that cannot be read or parsed. what() is the German message the
// program shows.
struct TemplateError : std::runtime_error
{
    TemplateError(const QString& fileName, int line, const QString& message);
    QString fileName;
    int line = 0; // 0 when the file could not be read at all
    QString message;
};

enum class BandType
{
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    GroupFooter,
    Summary,
    PageFooter
};

enum class ObjectKind
{
    Text,
    Barcode,
    Picture,
    Line,
    Rect,
    Chart
};

enum class HAlign
{
    Left,
    Center,
    Right,
    Justify
};

enum class VAlign
{
    Top,
    Center,
    Bottom
};

enum class BarcodeType
{
    Ean13,
    Code128,
    Qr
};

// One object of a band. Which fields matter depends on kind.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    int line = 0;                  // in the template file
    QRectF rect;                   // x y w h relative to the band (line: the bounding box)
    QPointF p1, p2;                // line ends, relative to the band
    std::shared_ptr<Expr> visible; // null: always visible
    // text
    TextTemplate text;
    QString font;    // empty: the report's font
    double size = 0; // points; 0: the report's size
    bool bold = false, italic = false, underline = false;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = true;
    QColor color = Qt::black;
    QColor fill;       // invalid: no fill
    double border = 0; // text: frame line width in mm; 0 none
    QString format;    // "", "date", "datetime", "money" or a number pattern like "0.00"
    // barcode
    BarcodeType barcodeType = BarcodeType::Code128;
    std::shared_ptr<Expr> value; // barcode value, chart value per row
    bool humanText = true;
    // picture
    QString field; // "Dataset.FIELD"
    QString file;  // relative to the template's folder
    bool stretchPicture = false;
    // line, rect
    double lineWidth = 0.2;
    double radius = 0;
    // chart
    QString dataset;
    std::shared_ptr<Expr> label; // chart label per row
    QString title;
};

struct Band
{
    BandType type = BandType::MasterData;
    int line = 0;
    double height = 0;
    bool stretch = false;
    QString dataset;                 // masterData
    std::shared_ptr<Expr> condition; // groupHeader
    std::shared_ptr<Expr> pageBreak; // groupHeader; null: never
    std::shared_ptr<Expr> visible;   // null: always
    QVector<ReportObject> objects;
    // The aggregates written inside this band: ids aggregateFirst..aggregateEnd-1.
    int aggregateFirst = 0, aggregateEnd = 0;
};

struct DatasetParam
{
    QString name;
    std::shared_ptr<Expr> value;
};

struct DatasetDef
{
    QString name;
    QString sql; // empty: the program hands the rows over
    QVector<DatasetParam> params;
    int line = 0;
};

struct VariableDef
{
    QString name;
    std::shared_ptr<Expr> value;
};

struct LabelGrid
{
    bool enabled = false;
    int columns = 1, rows = 1;
    double width = 0, height = 0, left = 0, top = 0, hgap = 0, vgap = 0;
};

class Template
{
public:
    // Throws TemplateError with the line of the first fault.
    static std::shared_ptr<const Template> parse(const QByteArray& xml, const QString& fileName);
    // Reads the file; a missing or unreadable file is a TemplateError too.
    static std::shared_ptr<const Template> load(const QString& path);

    const QString& fileName() const { return m_fileName; }
    // Folder that picture files are relative to (empty: the current folder).
    QString folder() const;
    const QString& title() const { return m_title; }
    // Page size as printed, orientation applied; height 0 when it grows with
    // its content ("80 x auto").
    QSizeF pageSize() const { return m_pageSize; }
    bool autoHeight() const { return m_pageSize.height() <= 0; }
    bool landscape() const { return m_landscape; }
    const QMarginsF& margins() const { return m_margins; } // left top right bottom
    const QString& fontFamily() const { return m_fontFamily; }
    double fontSize() const { return m_fontSize; }
    const QVector<Band>& bands() const { return m_bands; }
    const QVector<DatasetDef>& datasets() const { return m_datasets; }
    const QVector<VariableDef>& variables() const { return m_variables; }
    const LabelGrid& labels() const { return m_labels; }
    // Every Sum/Count/Min/Max/Avg of the template; an aggregate's id is its index.
    const QVector<AggregateDef>& aggregates() const { return m_aggregates; }

private:
    friend class TemplateParser;
    QString m_fileName;
    QString m_title;
    QSizeF m_pageSize{210, 297};
    bool m_landscape = false;
    QMarginsF m_margins{10, 10, 10, 10};
    QString m_fontFamily = QStringLiteral("DejaVu Sans");
    double m_fontSize = 9;
    QVector<Band> m_bands;
    QVector<DatasetDef> m_datasets;
    QVector<VariableDef> m_variables;
    LabelGrid m_labels;
    QVector<AggregateDef> m_aggregates;
};

} // namespace report
