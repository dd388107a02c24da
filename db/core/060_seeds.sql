-- Seed rows. Each is inserted only when missing, so a site's own changes to
-- them survive a second run, and no key is drawn for a row that exists.

-- Status catalogue. Rows with a STATUSVAR are the fixed seeds; the others
-- carry this site's descriptions (the system relies on their ids, and on
-- 1320 'Confirmed' in 'Inventory' and 'Closed' in 'Orders' and 'Shipments').
INSERT INTO STATUS (STATUSID, STATUSDESC, SORTINDEX, STATUSGROUP, STATUSSUBGROUP, STATUSVAR)
SELECT s.id, s.descr, s.id, s.grp, s.subgrp, s.var
FROM (VALUES
    (1001, 'Active',                   'Users',           NULL,    NULL),
    (1002, 'Inactive',                 'Users',           NULL,    NULL),
    (1003, 'Active',                   'Items',           NULL,    NULL),
    (1004, 'Deactivated',              'Items',           NULL,    NULL),
    (1010, 'New',                      'Log files',       NULL,    NULL),
    (1011, 'Processed',                'Log files',       NULL,    NULL),
    (1012, 'Rejected',                 'Log files',       NULL,    NULL),
    (1013, 'Accepted',                 'Log files',       NULL,    NULL),
    (1014, 'Queued',                   'Log files',       NULL,    'ST_LOGFILES_QUEUED'),
    (1015, 'Awaiting confirmation',    'Log files',       NULL,    'ST_LOGFILES_WAITCONFIRM'),
    (1020, 'Open',                     'Purchase Orders', NULL,    NULL),
    (1021, 'Closed',                   'Purchase Orders', NULL,    NULL),
    (1022, 'Open',                     'ASN',             NULL,    NULL),
    (1023, 'Closed',                   'ASN',             NULL,    NULL),
    (1030, 'Open',                     'Intake',          NULL,    NULL),
    (1040, 'New',                      'Deliveries',      NULL,    NULL),
    (1041, 'In Work',                  'Deliveries',      NULL,    NULL),
    (1042, 'Accepted',                 'Deliveries',      NULL,    NULL),
    (1053, 'Idle',                     'HU header',       NULL,    NULL),
    (1054, 'In Stocktake',             'HU header',       NULL,    NULL),
    (1055, 'In Transit',               'HU header',       NULL,    NULL),
    (1056, 'In Checking',              'HU header',       NULL,    NULL),
    (1057, 'IN QC',                    'Inventory',       'REC',   'ST_HU_INQC'),
    (1058, 'Stocktake Counted',        'HU header',       NULL,    'ST_HU_STOCKTCOUNTED'),
    (1059, 'Stocktake Ignored',        'HU header',       NULL,    'ST_HU_STOCKTIGNORED'),
    (1060, 'Received',                 'Inventory',       'REC',   NULL),
    (1061, 'Stacked',                  'Inventory',       'REC',   NULL),
    (1062, 'Staged',                   'Inventory',       'REC',   NULL),
    (1063, 'On Hold',                  'Inventory',       'REC',   'ST_INV_ONHOLD'),
    (1064, 'QC Checked',               'Inventory',       'REC',   'ST_INV_QCED'),
    (1070, 'Available',                'Inventory',       'AVAIL', NULL),
    (1071, 'In Stocktake',             'Inventory',       'AVAIL', 'ST_INV_INSTOCKT'),
    (1072, 'Decanting',                'Inventory',       'AVAIL', 'ST_INV_DECANTING'),
    (1073, 'Stocktake Counted',        'Inventory',       'WIP',   'ST_INV_STOCKTCOUNTED'),
    (1074, 'Stocktake Ignored',        'Inventory',       'WIP',   'ST_INV_STOCKTIGNORED'),
    (1100, 'Allocated',                'Inventory',       'WIP',   NULL),
    (1105, 'Pick Ready',               'Inventory',       'WIP',   'ST_INV_PICKREADY'),
    (1110, 'Picking',                  'Inventory',       'WIP',   NULL),
    (1111, 'Packing',                  'Inventory',       'WIP',   NULL),
    (1112, 'Under Investigation',      'Inventory',       'WIP',   'ST_INV_INVESTIGATION'),
    (1300, 'Packed',                   'Inventory',       'WIP',   NULL),
    (1305, 'Checked',                  'Inventory',       'WIP',   NULL),
    (1307, 'Consolidating',            'Inventory',       'WIP',   'ST_INV_CONSOLIDATING'),
    (1308, 'Consolidated',             'Inventory',       'WIP',   'ST_INV_CONSOLIDATED'),
    (1310, 'Despatched',               'Inventory',       'WIP',   NULL),
    (1315, 'Sealed',                   'Inventory',       'WIP',   NULL),
    (1320, 'Confirmed',                'Inventory',       'WIP',   NULL),
    (1330, 'Shipped',                  'Inventory',       'WIP',   NULL),
    (1400, 'New',                      'Orders',          NULL,    NULL),
    (1410, 'In Work',                  'Orders',          NULL,    NULL),
    (1420, 'Back Order',               'Orders',          NULL,    NULL),
    (1450, 'Closed',                   'Orders',          NULL,    NULL),
    (1460, 'Open',                     'Sales Orders',    NULL,    'ST_SO_OPEN'),
    (1470, 'Closed',                   'Sales Orders',    NULL,    'ST_SO_CLOSED'),
    (1480, 'Blocked',                  'Orders',          NULL,    'ST_OM_BLOCKED'),
    (1490, 'Unblocked',                'Orders',          NULL,    'ST_OM_UNBLOCKED'),
    (1500, 'Open',                     'Shipments',       NULL,    NULL),
    (1525, 'Closing',                  'Shipments',       NULL,    'ST_SHIP_CLOSING'),
    (1550, 'Closed',                   'Shipments',       NULL,    NULL),
    (1700, 'Active',                   'Bin',             NULL,    'ST_BIN_ACTIVE'),
    (1710, 'Stock take',               'Bin',             NULL,    'ST_BIN_INSTK'),
    (1720, 'Inactive',                 'Bin',             NULL,    'ST_BIN_INACTIVE'),
    (1810, 'WIP',                      'Bin Snapshots',   NULL,    'ST_BIN_SS_WIP'),
    (1820, 'Complete',                 'Bin Snapshots',   NULL,    'ST_BIN_SS_COMPLETE'),
    (1901, 'New',                      'Transfers',       NULL,    'ST_XFR_NEW'),
    (1902, 'WIP',                      'Transfers',       NULL,    'ST_XFR_WIP'),
    (1903, 'Complete',                 'Transfers',       NULL,    'ST_XFR_COMPLETE'),
    (1904, 'Open',                     'Transfer Lines',  NULL,    'ST_XFRLINES_OPEN'),
    (1905, 'Closed',                   'Transfer Lines',  NULL,    'ST_XFRLINES_CLOSED'),
    (2100, 'Flow Through Pack/Unpack', 'HU header',       NULL,    'ST_DUHU_FLOWTHROUGH'),
    (8025, 'Committed',                'Tasks',           NULL,    NULL),
    (8030, 'Completed',                'Tasks',           NULL,    NULL)
) AS s (id, descr, grp, subgrp, var)
ON CONFLICT (STATUSID) DO NOTHING;

-- The system's own user: never listed, never able to log in (inactive, no
-- PIN, no password, no access level). Audit columns default to its UID 0.
INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, STATUSID, CREATEUID)
VALUES (0, 'SYS', 'System', 'User', 1002, 0)
ON CONFLICT (UID) DO NOTHING;

-- New users take their key from GEN_UID; on a site that already has users the
-- sequence starts past them.
DO $$
BEGIN
    IF (SELECT max(UID) FROM SYSUSERS)
       > (SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM GEN_UID) THEN
        PERFORM setval('GEN_UID', (SELECT max(UID) FROM SYSUSERS));
    END IF;
END;
$$;

-- A new site refuses logins until its server status is set up.
INSERT INTO SERVERSTATUS (ALLOWNEWCONNECTIONS, CONNECTIONDENIEDMESSAGE, LASTCHECK, MINVERSION)
SELECT 0, 'Server Offline.  Never started up', now(), '4.0.104.0'
WHERE NOT EXISTS (SELECT 1 FROM SERVERSTATUS);

-- The rights catalogue. actions.txt holds one right per line, in catalogue
-- order: group|name|description|sort index. The schema upgrade reads the same
-- file; both drop quotation marks from the fields and trim them.
DROP TABLE IF EXISTS pg_temp.ACTIONS_CATALOGUE;
CREATE TEMP TABLE ACTIONS_CATALOGUE (
    LINENO    SERIAL,
    ACTMODULE TEXT NOT NULL,
    ACTNAME   TEXT NOT NULL,
    ACTDESC   TEXT NOT NULL,
    SORTINDEX TEXT NOT NULL
);
-- \copy reads relative to the working directory: db/ or the source root.
\set zarn5_in_db_dir `test -f core/actions.txt && echo on || echo off`
\if :zarn5_in_db_dir
\copy ACTIONS_CATALOGUE (ACTMODULE, ACTNAME, ACTDESC, SORTINDEX) FROM 'core/actions.txt' WITH (FORMAT text, DELIMITER '|')
\else
\copy ACTIONS_CATALOGUE (ACTMODULE, ACTNAME, ACTDESC, SORTINDEX) FROM 'db/core/actions.txt' WITH (FORMAT text, DELIMITER '|')
\endif
\unset zarn5_in_db_dir

INSERT INTO ACTIONS (ACTNAME, ACTDESC, ACTMODULE, SORTINDEX)
SELECT c.ACTNAME, c.ACTDESC, c.ACTMODULE, c.SORTINDEX::integer
FROM (SELECT LINENO,
             btrim(translate(ACTNAME,   '''"', '')) AS ACTNAME,
             btrim(translate(ACTDESC,   '''"', '')) AS ACTDESC,
             btrim(translate(ACTMODULE, '''"', '')) AS ACTMODULE,
             btrim(translate(SORTINDEX, '''"', '')) AS SORTINDEX
      FROM ACTIONS_CATALOGUE) c
WHERE NOT EXISTS (SELECT 1 FROM ACTIONS a WHERE a.ACTNAME = c.ACTNAME)
ORDER BY c.LINENO;

DROP TABLE pg_temp.ACTIONS_CATALOGUE;

-- The administrator level of a new site, holding every right. Made only
-- while the site has no access level at all.
WITH NEWLEVEL AS (
    INSERT INTO ACCESSLEVELS (ACCESSLEVELID, ACCESSLEVELNAME, ACCESSLEVELRANK, CREATEUID)
    SELECT nextval('GEN_ACCESSLEVELID'), 'Administrator', 0, 0
    WHERE NOT EXISTS (SELECT 1 FROM ACCESSLEVELS)
    RETURNING ACCESSLEVELID
)
INSERT INTO ACCESSLEVELS_ACTIONS (ACCESSLEVELID, ACTID)
SELECT NEWLEVEL.ACCESSLEVELID, a.ACTID FROM NEWLEVEL CROSS JOIN ACTIONS a;
