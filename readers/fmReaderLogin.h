#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

// The readers window's page "Benutzerdaten": the login of the reader shown
// (name, password, user group). The window binds the fields and checks them.
class TfmReaderLogin : public QWidget
{
    Q_OBJECT
public:
    explicit TfmReaderLogin(QWidget* parent = nullptr);

    QLabel* lblLoginReader = nullptr;
    QLineEdit* edUsername = nullptr;
    QLineEdit* edPassword = nullptr;
    QComboBox* cbUserGroup = nullptr;
};
