-- Three allocation types over the Northgate areas: units from bulk and the pick faces
-- to the pick faces; whole single-item HUs from bulk packed at once and expedited to
-- despatch; and a scaled share-out of short stock.
INSERT INTO ALLOCATETYPES (ALLOCATETYPEID, ALLOCATETYPEDESC, ACTIVEIND, USEAUTOALLOC, CREATEUID, FULLHUFIRST,
                           FULLHUSOURCEAREAIDLIST, FULLHUSOURCEAREANOLIST, PACKFULLHUS, SOURCEHUTYPESTORAGE,
                           SOURCEHUTYPEPICK, SOURCEHUTYPEIDLIST, SOURCEHUTYPENOLIST, SOURCEAREAIDLIST, SOURCEAREANOLIST,
                           USESCALING, EXPEDITEFULLHUS, EXPEDITEAREAID, TARGETAREAONLY, TARGETAREAIDLIST,
                           TARGETAREANOLIST)
VALUES (1, 'Units to pick faces', 1, 1, 0, 0, NULL, NULL, 0, 1, 1, '1,2', 'Storage, Pick', '2,3', '1200,1300', 0, 0,
        NULL, 1, '3', '1300'),
       (2, 'Full HUs packed and expedited', 1, 0, 0, 1, '2', '1200', 1, 1, 0, '1', 'Storage', '2,3', '1200,1300', 0,
        1, 5, 1, '4', '1400'),
       (3, 'Scaled share of short stock', 1, 0, 0, 0, NULL, NULL, 0, 1, 1, '1,2', 'Storage, Pick', '2,3',
        '1200,1300', 1, 0, NULL, 1, '3', '1300')
ON CONFLICT DO NOTHING;

INSERT INTO ALLOCATETYPES_SOURCEAREAS (ALLOCATETYPEID, AREAID)
VALUES (1, 2), (1, 3), (2, 2), (2, 3), (3, 2), (3, 3) ON CONFLICT DO NOTHING;
INSERT INTO ALLOCATETYPES_TARGETAREAS (ALLOCATETYPEID, AREAID) VALUES (1, 3), (2, 4), (3, 3) ON CONFLICT DO NOTHING;
INSERT INTO ALLOCATETYPES_FULLHUSOURCEAREAS (ALLOCATETYPEID, AREAID) VALUES (2, 2) ON CONFLICT DO NOTHING;

-- Every parameter a type made in the editor has, in its sequence; the four in use are
-- active, so the stock order is partial HUs, HU types, bin number, stock age.
INSERT INTO ALLOCATETYPES_INVORDER (ALLOCATETYPEID, SORTINDEX, PARAMETERNAME, PARAMETERVALUE, ACTIVEIND)
SELECT t.id, p.sortindex, p.name, p.value, p.active
  FROM (VALUES (1), (2), (3)) AS t (id)
  JOIN (VALUES (1, 'Partial HU', 'Enabled', 1), (2, 'HU types', 'Pick -> Storage', 1),
               (3, 'Areas', 'Sorted ascending', 0), (4, 'Bin number', 'Sorted ascending', 1),
               (5, 'HU Stack date', 'LIFO', 0), (6, 'HU Create date', 'FIFO', 0),
               (7, 'HU number', 'Sorted ascending', 0), (8, 'Stock age', 'FIFO', 1),
               (9, 'Stock quantity', 'Smallest first', 0), (10, 'Item Att 1', 'Sorted ascending', 0),
               (11, 'Item Att 2', 'Sorted ascending', 0), (12, 'HU Expiry', 'Sorted ascending', 0),
               (13, 'Item Att Value 1', 'Sorted ascending', 0), (14, 'Item Att Value 2', 'Sorted ascending', 0),
               (15, 'Item Att Value 3', 'Sorted ascending', 0)) AS p (sortindex, name, value, active) ON true
 WHERE NOT EXISTS (SELECT 1 FROM ALLOCATETYPES_INVORDER x WHERE x.ALLOCATETYPEID = t.id)
ON CONFLICT DO NOTHING;

SELECT pg_temp.sync_sequence('gen_allocatetypeid', 'allocatetypes', 'ALLOCATETYPEID') \g /dev/null
