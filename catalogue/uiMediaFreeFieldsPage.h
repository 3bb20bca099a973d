#pragma once

#include <QList>
#include <QWidget>

class DataBinder;
class QCheckBox;
class QLabel;
class QLineEdit;
class TSettings;

namespace MediaWindow {

// "Freifelder": five free texts and eight free yes/no fields of the medium,
// captioned as the settings name them.
class FreeFieldsPage : public QWidget
{
    Q_OBJECT
public:
    explicit FreeFieldsPage(QWidget* parent = nullptr);

    void bind(DataBinder* binder);
    // Entering the page: the captions from the settings (the default ones for
    // a caption left empty).
    void tsFreeFieldsShow(const TSettings& settings);

    QList<QLabel*> lblFreetext;
    QList<QLineEdit*> edFreetext;
    QList<QCheckBox*> cbFreeBoolean;
};

} // namespace MediaWindow
