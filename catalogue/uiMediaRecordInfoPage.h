#pragma once

#include <QWidget>

class DataBinder;
class QLabel;

namespace MediaWindow {

// "Datensatz-Kennung": when and by whom the medium was created and last
// changed.
class RecordInfoPage : public QWidget
{
    Q_OBJECT
public:
    explicit RecordInfoPage(QWidget* parent = nullptr);

    void bind(DataBinder* binder);

    QLabel* lblCreateDate = nullptr;
    QLabel* lblCreateUser = nullptr;
    QLabel* lblUpdateDate = nullptr;
    QLabel* lblUpdateUser = nullptr;
};

} // namespace MediaWindow
