#include "data/dmTamlo.h"

void Tdmtamlo_sql::installRecordRules()
{
}
