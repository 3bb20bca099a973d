#pragma once

#include "platform/DatasetModel.h"

// A list grid's model whose cells are typed into in place while the librarian
// has the write right; the window switches it with the right.
class EditableDatasetModel : public DatasetModel
{
    Q_OBJECT
public:
    using DatasetModel::DatasetModel;

    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

protected:
    bool m_editable = false;
};
