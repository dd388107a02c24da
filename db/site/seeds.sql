-- Seed rows of the master-data and reference tables. Existing rows are
-- never changed, but for the unnamed transaction types below.

INSERT INTO SERVICELEVELS (SERVICELEVELID, SERVICELEVELCODE, SERVICELEVELDESC) VALUES
    (0, 'ONX', 'Overnight Express'),
    (1, 'SUN', 'Overnight Express, Sunrise Option'),
    (2, 'SAT', 'Overnight Express, Sat Del/Pub Hol Del'),
    (3, 'ECO', 'Economy'),
    (4, 'A', 'International Express'),
    (5, 'B', 'International Economy'),
    (6, 'SDY', 'Same Day')
ON CONFLICT DO NOTHING;

INSERT INTO SCANSETUP (ENTITYID, ENTITYDESC, ENTITYORDER, MINLENGTH, MAXLENGTH, NUMERICONLY, ENTITYPREFIX, CHECKDIGIT, VALIDATIONMASK) VALUES
    (1, 'HUNO', 1, 7, 7, 0, NULL, NULL, '^.{7}$'),
    (2, 'HUNO', 2, 20, 20, 0, NULL, 1, '^.{20}$'),
    (3, 'BINNO', 1, 8, 8, 0, NULL, NULL, '^.{8}$'),
    (4, 'USERNO', 1, 1, 4, 1, NULL, NULL, '^\d{4}$'),
    (5, 'SKUNO', 1, 8, 8, 1, NULL, NULL, '^\d{8}$'),
    (6, 'SKUNO', 2, 13, 13, 1, NULL, NULL, '^\d{13}$'),
    (7, 'SKUNO', 3, 24, 24, 1, NULL, NULL, '^\d{24}$'),
    (8, 'SKUNO', 4, 32, 32, 1, NULL, NULL, '^\d{32}$'),
    (9, 'AREANO', 1, 4, 4, 1, NULL, NULL, '^\d{4}$'),
    (10, 'PALLETNO', 1, 10, 10, 0, NULL, NULL, '^.{10}$'),
    (11, 'DIM', 1, 4, 4, 0, NULL, NULL, '^.{4}$')
ON CONFLICT DO NOTHING;

INSERT INTO COURIERS (COURIERID, COURIERNAME, COURIERDESC, BINID, REQUIREDWEIGHT, REQUIREDDIM, REQUIREDHUB, CREATETRACKINGNO, CREATEUID, CREATEDATE) VALUES
    (1, 'SUN', 'Sun Couriers', NULL, 1, 1, 1, 1, 0, now()),
    (2, 'OTHER', 'Other Courier', NULL, NULL, NULL, NULL, NULL, 0, now())
ON CONFLICT DO NOTHING;

INSERT INTO CHECKINGMETHODS (CHECKMETHODID, CHECKMETHODDESC) VALUES
    (0, 'None'),
    (1, 'Qty'),
    (2, 'Detail')
ON CONFLICT DO NOTHING;

-- System reasons: shown, never changed or deleted on the reasons screen.
INSERT INTO REASONS (REASONID, REASONDESC, VISIBLE, CREATEUID) VALUES
    (100, 'Receipt', 0, 0),
    (105, 'QC Count', 0, 0),
    (110, 'Stocktake', 0, 0),
    (120, 'Stock Transfer', 0, 0),
    (121, 'PO Transfer', 0, 0),
    (122, 'Stock Mutation', 0, 0),
    (130, 'HU Combine', 0, 0),
    (140, 'HU Split', 0, 0),
    (184, 'HU Count', 0, 0),
    (300, 'Shipped', 0, 0),
    (301, 'DU Archive', 0, 0),
    (302, 'Consume', 0, 0),
    (303, 'Decant', 0, 0),
    (304, 'Back to stock', 0, 0),
    (305, 'Withdrawal', 0, 0),
    (401, 'Write-Off Instruction', 0, 0),
    (402, 'Item Transfer', 0, 0)
ON CONFLICT DO NOTHING;

INSERT INTO HUTYPES (HUTYPEID, HUTYPENO, HUTYPEDESC) VALUES
    (1, 'HU', 'Storage unit'),
    (2, 'PU', 'Pick unit'),
    (4, 'DU', 'Distribution unit')
ON CONFLICT DO NOTHING;

INSERT INTO ROUTETYPES (ROUTETYPEID, ROUTETYPEDESC) VALUES
    (100, 'Pallet to P&D bin'),
    (110, 'Pallet to VNA bin'),
    (120, 'Pallet to area'),
    (200, 'Allocation'),
    (201, 'Pick unit replenishment'),
    (202, 'Pick face replenishment'),
    (210, 'Putaway'),
    (215, 'Ad-Hoc')
ON CONFLICT DO NOTHING;

-- Every transaction type the journals carry, named as the reports and screens show it.
-- A row an older install left without a name, or with the name 121 had before it was
-- known as the pack, takes the name here; any other name a site gave stays.
INSERT INTO TRANSACTIONTYPES (TRANSACTIONTYPEID, TRANSACTIONTYPEDESC) VALUES
    (101, 'Delivery transfer'),
    (102, 'Import receipt'),
    (103, 'Stack'),
    (104, 'Receipt'),
    (105, 'Stage'),
    (106, 'QC Count'),
    (109, 'Delivery correction'),
    (110, 'HU Move'),
    (111, 'Pallet Move'),
    (112, 'HU Count'),
    (113, 'HU Combine'),
    (114, 'HU Split'),
    (115, 'DU Combine'),
    (116, 'DU Consolidate'),
    (117, 'HU Consolidate'),
    (118, 'PU Flush'),
    (119, 'Picking convert'),
    (120, 'Picking'),
    (121, 'Packing'),
    (125, 'DU Count'),
    (126, 'DU Split'),
    (127, 'DU Seal'),
    (130, 'DU Confirm'),
    (140, 'DU Ship'),
    (170, 'Decant'),
    (180, 'Back to stock'),
    (190, 'Withdrawal'),
    (191, 'Status Change'),
    (200, 'Start Trip'),
    (210, 'Pallet Load'),
    (220, 'Warehouse Depart'),
    (230, 'Unload Pallet'),
    (240, 'Unload HU'),
    (250, 'Consume HU'),
    (260, 'Flush HU'),
    (270, 'Line Depart')
ON CONFLICT (TRANSACTIONTYPEID) DO UPDATE SET TRANSACTIONTYPEDESC = EXCLUDED.TRANSACTIONTYPEDESC
WHERE coalesce(trim(TRANSACTIONTYPES.TRANSACTIONTYPEDESC), '') = ''
   OR (TRANSACTIONTYPES.TRANSACTIONTYPEID = 121 AND TRANSACTIONTYPES.TRANSACTIONTYPEDESC = 'Cross-dock allocation');

INSERT INTO SUBTRANSACTIONTYPES (SUBTRANSACTIONTYPEID, SUBTRANSACTIONTYPEDESC) VALUES
    (10, 'Overflow Management')
ON CONFLICT DO NOTHING;

-- Type 1 is the order destination that imports create; the despatch note
-- finds the destination's address by the description ORDERDEST. A site that has
-- a type of the description under another key keeps that one.
INSERT INTO LOCATIONTYPES (LOCATIONTYPEID, LOCATIONTYPEDESC, CREATEUID)
SELECT t.id, t.descr, 0
  FROM (VALUES (1, 'ORDERDEST'), (2, 'SUPPLIER'), (3, 'STORE')) AS t (id, descr)
 WHERE NOT EXISTS (SELECT 1 FROM LOCATIONTYPES l
                    WHERE l.LOCATIONTYPEID = t.id OR upper(trim(l.LOCATIONTYPEDESC)) = t.descr);

INSERT INTO STOCKTAKEMETHOD (STKMETHODID, STKMETHODDESC) VALUES
    (0, 'HU Exists'),
    (1, 'HU Count'),
    (2, 'HU Detail Check (Keyboard)'),
    (3, 'HU Detail Check (Scan SKU)')
ON CONFLICT DO NOTHING;

-- Auto-routing rule types and actions, in this order; their keys come from
-- the tables' sequences, so a site that has them keeps its own.
DO $$
DECLARE
    r record;
BEGIN
    FOR r IN SELECT * FROM (VALUES (1, 'PICKING', 'tsPickUnit'), (2, 'BULK', 'tsBulkStorage'), (3, 'PUTAWAY', 'tsPutaway'))
             AS t (n, code, component) ORDER BY n
    LOOP
        IF NOT EXISTS (SELECT 1 FROM AUTOROUTE_RULETYPES WHERE RULETYPENO = r.code) THEN
            INSERT INTO AUTOROUTE_RULETYPES (RULETYPENO, COMPONENTNAME) VALUES (r.code, r.component);
        END IF;
    END LOOP;
    FOR r IN SELECT * FROM (VALUES
                 (1, 'NEXT', 'Reject the Delivery or Process the next Rule'),
                 (2, 'SKIPHU', 'Do not route this HU'),
                 (3, 'ROUTETOBIN', 'Route this HU to a specific BIN'),
                 (4, 'COMMIT', 'Route this HU'),
                 (5, 'UNPACK', 'Try to Unpack this HU')) AS t (n, code, description) ORDER BY n
    LOOP
        IF NOT EXISTS (SELECT 1 FROM AUTOROUTE_ACTION WHERE ACTIONNO = r.code) THEN
            INSERT INTO AUTOROUTE_ACTION (ACTIONNO, DESCRIPTION) VALUES (r.code, r.description);
        END IF;
    END LOOP;
END $$;
