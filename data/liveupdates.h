#pragma once

#include <QObject>
#include <QStringList>

class Connection;
class Tdmtamlo_sql;
class Dataset;
class DbEvents;
class QTimer;

// Changes that other workstations (and other windows of this program) commit
// to media, readers and loans reach this workstation as database events. The
// shared lists are read again a moment later, keeping their current row; a
// list whose row is being edited waits until the edit ends. Windows that
// show something else of these tables listen to the signals.
class LiveUpdates : public QObject
{
    Q_OBJECT
public:
    enum Table
    {
        Books,
        Readers,
        Protocol
    };
    // The event the triggers of each table post.
    static QString eventName(Table table);
    // Several events in this time come to one refresh.
    static constexpr int kDelayMs = 250;

    LiveUpdates(Connection& conn, QObject* parent = nullptr);
    // The data module's one.
    static LiveUpdates* of(const Tdmtamlo_sql& dm);
    // The shared list that follows a table (may be null).
    void follow(Table table, Dataset* list);
    bool isListening() const;

Q_SIGNALS:
    void booksChanged();
    void readersChanged();
    void protocolChanged();

private:
    struct Watch
    {
        Dataset* list = nullptr;
        QTimer* timer = nullptr;
        bool waiting = false; // the list was being edited
    };
    void posted(const QString& name);
    void refresh(Table table);

    DbEvents* m_events = nullptr;
    Watch m_watch[3];
};
