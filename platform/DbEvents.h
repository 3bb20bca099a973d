#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <memory>

class Connection;

namespace Firebird {
class IEvents;
}

// Listens for the events that the database's triggers post (POST_EVENT) on
// one connection, through the engine's event interface: embedded and over
// TCP alike, without polling. The engine delivers an event at the commit of
// the transaction that posted it, to every attachment listening for it, also
// to the one that posted it.
//
// Listening starts when the connection opens and ends before it closes; the
// listener follows reconnections by itself.
class DbEvents : public QObject
{
    Q_OBJECT
public:
    DbEvents(Connection& conn, const QStringList& names, QObject* parent = nullptr);
    ~DbEvents() override;

    bool isListening() const { return m_events != nullptr; }

    // The event parameter block of the names with their counts, and the
    // counts read back from one (both in the engine's layout).
    static QByteArray eventBlock(const QStringList& names, const QList<quint32>& counts = {});
    static QList<quint32> countsOf(const QByteArray& block, int names);

Q_SIGNALS:
    // name was posted count times since the last signal.
    void posted(const QString& name, int count);

private:
    struct Listener;
    void start();
    void stop();
    void queue();
    void delivered(quint64 generation, const QByteArray& block);

    Connection& m_conn;
    QStringList m_names;
    QList<quint32> m_counts;
    Listener* m_listener = nullptr;
    Firebird::IEvents* m_events = nullptr;
    quint64 m_generation = 0;
};
