#pragma once

class Connection;
namespace Firebird {
class IAttachment;
}

// The engine's attachment of a connection, for what Connection does not wrap
// (the event listener); null while closed. Use it on the connection's thread.
Firebird::IAttachment* connectionAttachment(const Connection& conn);
