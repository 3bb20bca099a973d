/*
 * Collects what a report needs: variables, named datasets, functions and a database connection.
 * prepare hands that state to a new Layouter wrapped in a Document.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

namespace report {

Report::Report(std::shared_ptr<const Template> tmpl) : m_template(std::move(tmpl)) {}

// A string in single quotes is unquoted, with doubled quotes collapsed, so "'O''Brien'" is stored
// as O'Brien.
void Report::setVariable(const QString& name, const QVariant& value)
{
    QVariant v = value;
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString();
        if (s.size() >= 2 && s.startsWith('\'') && s.endsWith('\''))
            v = s.mid(1, s.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    // One entry per name, whatever its case.
    for (auto it = m_variables.begin(); it != m_variables.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            // Removing the entry for the same name in any case keeps one per name, stored under
            // the latest spelling.
            m_variables.erase(it);
            break;
        }
    m_variables.insert(name, v);
}

// Datasets and functions are keyed in lower case, so names match whatever their case.
void Report::setDataset(const QString& name, std::shared_ptr<DataSource> source)
{
    m_datasets.insert(name.toLower(), std::move(source));
}

void Report::setConnection(Connection* connection)
{
    m_connection = connection;
}

void Report::registerFunction(const QString& name, ReportFunction function)
{
    m_functions.insert(name.toLower(), std::move(function));
}

// Each call builds a new layouter from the state as it is at that moment.
std::shared_ptr<Document> Report::prepare()
{
    auto layouter =
        std::make_unique<Layouter>(m_template, m_variables, m_datasets, m_functions, m_connection);
    return std::make_shared<Document>(std::move(layouter));
}

} // namespace report
