#pragma once

#include "platform/DbError.h"

#include <firebird/Interface.h>

// What Connection and FbService share of fbclient's OO API: the master
// interface, a status wrapper that disposes of itself, and the reading of a
// status vector into a DbError.
namespace FbStatus {

Firebird::IMaster* master();

struct Status
{
    Firebird::ThrowStatusWrapper w{master()->getStatus()};
    ~Status() { w.dispose(); }
    Firebird::ThrowStatusWrapper* operator&() { return &w; }
};

// All ISC codes, the first one that says what happened, SQLSTATE and the
// engine's full text.
DbError toDbError(Firebird::IStatus* status);

[[noreturn]] void rethrow(const Firebird::FbException& e);

} // namespace FbStatus
