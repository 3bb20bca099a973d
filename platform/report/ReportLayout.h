#pragma once

#include "platform/report/Report.h"
#include "platform/report/ReportPaint.h"

#include "platform/Connection.h"

#include <QHash>
#include <QVariant>
#include <map>
#include <memory>

class Connection;

namespace report {

// Lays out a report page by page, one step (a row, a phase) at a time, so
// that a document can stop after the pages it needs and go on later.
class Layouter : public EvalContext
{
public:
    Layouter(std::shared_ptr<const Template> tmpl, const QVariantMap& variables,
             QHash<QString, std::shared_ptr<DataSource>> datasets, QHash<QString, ReportFunction> functions,
             Connection* connection);
    ~Layouter() override;

    const QVector<Page>& pages() const { return m_pages; }
    bool done() const { return m_phase == Phase::Done; }
    // One row or phase; throws std::runtime_error (German). After an error
    // every further step throws it again.
    void step();
    const FontCache& fonts() const { return m_fonts; }
    const Template& reportTemplate() const { return *m_t; }

    QVariant identifier(const QString& name) override;
    QVariant function(const QString& name, const QVariantList& args) override;
    QVariant aggregate(int id) override;

private:
    enum class Phase
    {
        Begin,
        Rows,
        Summary,
        Finish,
        Done
    };
    struct Source
    {
        std::shared_ptr<DataSource> data;
        int row = 0;
        // A dataset whose parameters name fields of other datasets (a
        // reader's photo by the card's barcode) is read again whenever the
        // parameter values change; the datasets the bands run over are not.
        const DatasetDef* def = nullptr;
        SqlParams params;
        bool iterated = false;
    };
    struct Section
    {
        QString dataset;
        int master = -1;
        QVector<int> headers;
        QVector<int> footers; // per group level, -1 when none
    };
    struct Accumulator
    {
        double sum = 0;
        qint64 count = 0;
        bool allMoney = true, allIntegers = true;
        QVariant min, max;
    };
    struct Ref;

    void buildSections();
    void resolveVariables(const QVariantMap& given);
    Source& source(const QString& name);
    SqlParams paramsOf(const DatasetDef& def);
    void openCursor(Source& s, const SqlParams& params);
    void followParams(Source& s);
    void doStep();
    void processRow();
    void closeGroups(int fromLevel);
    void accumulate();
    void resetAggregates(int fromScope);
    void beginPage();
    void finishPage();
    void placeFlow(int band);
    void placeLabel(int band);
    double buildBand(const Band& band, QVector<PageItem>& items);
    bool buildObject(const Band& band, const ReportObject& o, PageItem& item, double& bandHeight);
    QString formatted(const ReportObject& o);
    QImage picture(const ReportObject& o);
    std::shared_ptr<const ChartData> chart(const ReportObject& o);
    void append(const QVector<PageItem>& items, QPointF offset);
    int bandOf(BandType type) const;

    std::shared_ptr<const Template> m_t;
    Connection* m_connection;
    QHash<QString, ReportFunction> m_functions;
    std::map<QString, std::unique_ptr<Source>> m_sources;   // lower-case name
    QHash<QString, QVariant> m_variables, m_shortVariables; // lower-case names
    QHash<QString, std::shared_ptr<Ref>> m_refs;
    FontCache m_fonts;
    QHash<const ReportObject*, int> m_objectFonts; // the font of each text object
    QHash<QString, QImage> m_files;

    QVector<Section> m_sections;
    QVector<int> m_aggregateSection;
    QVector<QVector<Accumulator>> m_acc; // [aggregate][scope]
    int m_scope = 0;

    Phase m_phase = Phase::Begin;
    std::string m_error;
    int m_section = 0, m_row = 0;
    bool m_started = false;
    QVector<QString> m_groupValues;
    int m_line = 0;

    QVector<Page> m_pages;
    Page m_page;
    double m_y = 0, m_contentTop = 0, m_footerTop = 0;
    int m_cell = 0;
    bool m_labelStartUsed = false;
};

} // namespace report
