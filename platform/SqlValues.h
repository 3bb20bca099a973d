#pragma once

#include "platform/Connection.h"

#include <QByteArray>
#include <QStringList>
#include <firebird/Interface.h>

// Values between Qt and the engine's message buffers: the parameters of a
// statement bound into its input message, the columns of a fetched row read
// back (dates, times, decimals, money, BLOBs). Connection's own.
namespace SqlValues {

// The input message of one execution: its layout and its bytes.
struct InMessage
{
    Firebird::IMessageMetadata* meta = nullptr;
    QByteArray buffer;
    InMessage() = default;
    InMessage(const InMessage&) = delete;
    InMessage& operator=(const InMessage&) = delete;
    ~InMessage()
    {
        if (meta) meta->release();
    }
};

// Binds params to the statement's "?" in order: names are the parameter
// names of those places (upper case), declared is the statement's input
// metadata. A parameter that is not given is null; the value of a BLOB
// parameter is written as a BLOB in tra. Leaves msg empty for a statement
// without parameters. Throws DbError for a text too long for a VARCHAR.
void buildInput(Firebird::IAttachment* att, Firebird::ITransaction* tra, Firebird::IMessageMetadata* declared,
                const QStringList& names, const SqlParams& params, InMessage& msg);

// One fetched row of buf, laid out as cols say; BLOBs are read in tra.
Row readRow(Firebird::IAttachment* att, Firebird::ITransaction* tra, const Columns& cols, const uchar* buf);

} // namespace SqlValues
