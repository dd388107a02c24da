/*
 * Links a data source and its query both ways: SetDataSet leaves the old query's list, joins the
 * new one's, then announces the change.
 */
#include "platform/db/dbdatasource.h"
#include "platform/db/pgquery.h"

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TPgQuery *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->m_sources.removeOne(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.append(this);
    emit DataChanged();
}
