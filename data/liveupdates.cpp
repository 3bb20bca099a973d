/*
 * Turns the three database events into delayed refreshes of the shared lists. Each table has a
 * Watch with a single-shot timer: posted() starts it on the first matching event, and events that
 * arrive before it fires are absorbed. When the timer fires, refresh() reloads the followed list
 * unless a row is being edited. In that case the Watch is marked waiting, and the list's return to
 * Browse restarts the timer. Each refresh ends with the table's signal, whether or not a list was
 * reloaded.
 */
#include "data/liveupdates.h"

#include "data/dmTamlo.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DbError.h"
#include "platform/DbEvents.h"

#include <QTimer>

QString LiveUpdates::eventName(Table table)
{
    switch (table) {
    case Books:
        return QStringLiteral("TAMLO_BOOKS");
    case Readers:
        return QStringLiteral("TAMLO_READERS");
    case Protocol:
        return QStringLiteral("TAMLO_PROTOCOL");
    }
    // Reached only for a value outside the enum.
    return {};
}

LiveUpdates::LiveUpdates(Connection& conn, QObject* parent) : QObject(parent)
{
    m_events = new DbEvents(conn, {eventName(Books), eventName(Readers), eventName(Protocol)}, this);
    connect(m_events, &DbEvents::posted, this, [this](const QString& name, int) { posted(name); });
    // The loop relies on Books to Protocol being 0 to 2, the indexes of m_watch.
    for (int t = Books; t <= Protocol; ++t) {
        Watch& w = m_watch[t];
        w.timer = new QTimer(this);
        w.timer->setSingleShot(true);
        w.timer->setInterval(kDelayMs);
        connect(w.timer, &QTimer::timeout, this, [this, t] { refresh(Table(t)); });
    }
}

LiveUpdates* LiveUpdates::of(const Tdmtamlo_sql& dm)
{
    // Finds the instance only when it is a direct child of the data module, and returns null
    // otherwise.
    return dm.findChild<LiveUpdates*>(QString(), Qt::FindDirectChildrenOnly);
}

void LiveUpdates::follow(Table table, Dataset* list)
{
    Watch& w = m_watch[table];
    w.list = list;
    // With null, refresh() reloads no list for the table but still emits its signal.
    if (!list) return;
    connect(list, &Dataset::stateChanged, this, [this, table](Dataset::State state) {
        Watch& watch = m_watch[table];
        // Returning to Browse after an edit releases a refresh that was held back; a timer that is
        // already running is not restarted.
        if (state == Dataset::Browse && watch.waiting && !watch.timer->isActive()) watch.timer->start();
    });
}

bool LiveUpdates::isListening() const
{
    return m_events->isListening();
}

void LiveUpdates::posted(const QString& name)
{
    for (int t = Books; t <= Protocol; ++t) {
        if (name != eventName(Table(t))) continue;
        // the first event of a burst sets the time; the rest ride along
        if (!m_watch[t].timer->isActive()) m_watch[t].timer->start();
    }
}

void LiveUpdates::refresh(Table table)
{
    Watch& w = m_watch[table];
    // Cleared first, so only an edit still in progress sets it again.
    w.waiting = false;
    if (w.list && w.list->isActive()) {
        if (w.list->isEditing()) {
            // what is being typed stays; the list follows when it is saved
            w.waiting = true;
        } else {
            try {
                // A lost connection is swallowed, so the signal below still goes out.
                w.list->refreshKeepingCurrent();
            } catch (const DbError&) {
                // the connection went meanwhile; the next opening reads anew
            }
        }
    }
    switch (table) {
    case Books:
        Q_EMIT booksChanged();
        break;
    case Readers:
        Q_EMIT readersChanged();
        break;
    case Protocol:
        Q_EMIT protocolChanged();
        break;
    }
}
