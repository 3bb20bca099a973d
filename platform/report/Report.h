#pragma once

#include "platform/report/ReportData.h"
#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Connection;

namespace report {

class Document;

using ReportFunction = std::function<QVariant(const QVariantList&)>;

// A template bound to its data: datasets, variables, functions, and the
// connection for datasets that bring their own SQL.
class Report
{
public:
    explicit Report(std::shared_ptr<const Template> tmpl);

    const Template& reportTemplate() const { return *m_template; }

    // name "Category.Name" or "Name". A text 'in quotes' is taken as the text
    // inside (the program passes text variables quoted); other values as they are.
    void setVariable(const QString& name, const QVariant& value);
    void setDataset(const QString& name, std::shared_ptr<DataSource> source);
    // For datasets with their own SQL: opened through openCursor (read-only),
    // parameters bound from the <param> expressions.
    void setConnection(Connection* connection);
    // name without regard to case; overrides a built-in function of that name.
    void registerFunction(const QString& name, ReportFunction function);

    // A document that lays out its pages as they are asked for. Throws
    // std::runtime_error (German) when a default variable cannot be evaluated.
    std::shared_ptr<Document> prepare();

private:
    std::shared_ptr<const Template> m_template;
    QVariantMap m_variables;                                // keyed by the name as given
    QHash<QString, std::shared_ptr<DataSource>> m_datasets; // lower-case name
    QHash<QString, ReportFunction> m_functions;             // lower-case name
    Connection* m_connection = nullptr;
};

} // namespace report
