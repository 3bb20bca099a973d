#pragma once

#include <QWidget>
#include <functional>

class Dataset;
class DatasetModel;
class QPushButton;
class QTableView;
class Tdmtamlo_sql;

namespace MediaWindow {

// "Co-Autoren": the further authors of the current medium, added through the
// author picker and removed after a question.
class CoAuthorsPage : public QWidget
{
    Q_OBJECT
public:
    explicit CoAuthorsPage(Tdmtamlo_sql& dm, QWidget* parent = nullptr);

    // Saves the medium and lets the librarian pick an author; true = the
    // picked author is the data module's qryAuthors' current row.
    std::function<bool()> pickAuthor;

    // Adding needs a picker besides the write right.
    void applyRights(bool write, bool canPick);
    // Reads the co-authors of the medium now current.
    void refreshCoAuthors();
    void close();

    void btnAddCoAuthorClick();
    void btnDeleteCoAuthorClick();

    Dataset* qryCoAuthors = nullptr;
    QTableView* grdCoAuthors = nullptr;
    DatasetModel* dsCoAuthors = nullptr;
    QPushButton* btnAddCoAuthor = nullptr;
    QPushButton* btnDeleteCoAuthor = nullptr;

private:
    Tdmtamlo_sql& m_dm;
    Dataset* m_books;
};

} // namespace MediaWindow
