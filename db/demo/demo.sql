-- A small demo site, loaded on top of an installed site database:
--   cd db && psql -v ON_ERROR_STOP=1 -f install.sql && psql -v ON_ERROR_STOP=1 -f demo/demo.sql
-- Two buildings with areas and bins, three clients with their customers,
-- products, items and packaging, couriers with regions and service-level
-- bands, and three users. It can be loaded again; rows already there stay.
-- The users get a password hash only when one is given as the psql variable
-- demo_password (psql -v demo_password=...); it is never kept in this file.
\set ON_ERROR_STOP 1
SET client_min_messages = warning;
\ir ../site/helpers.sql

INSERT INTO AREATYPES (AREATYPEID, AREATYPEDESC) VALUES
    (1, 'Bulk storage'),
    (2, 'Pick face'),
    (3, 'Packing'),
    (4, 'Despatch'),
    (5, 'Receiving')
ON CONFLICT DO NOTHING;

INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO, BUILDINGDESC, ADDRESS1, ADDRESS2, POSTALCODE, CONTACT, TELEPHONE, EMAIL, CREATEUID) VALUES
    (1, 'NGT', 'Northgate Distribution Centre', '12 Foundry Road', 'Northgate', '2001', 'Lerato Dube', '011 555 0100', 'northgate@dc.example', 0),
    (2, 'RVS', 'Riverside Warehouse', '4 Wharf Street', 'Riverside', '8001', 'Pieter Smit', '021 555 0200', 'riverside@dc.example', 0)
ON CONFLICT DO NOTHING;

INSERT INTO AREAS (AREAID, AREANO, AREADESC, BUILDINGID, AREATYPEID, PUTAWAYAREA, COMBINEAREA, CONFIRMAREA, AUTOSHIPAREA, ALLOWADHOCMOVEMENTS, OPENBINHUCOUNT, MAXPALLETSPERBIN, TRANUID) VALUES
    (1, '1100', 'Northgate receiving dock', 1, 5, 0, 0, 0, 0, 1, 1, NULL, 0),
    (2, '1200', 'Northgate bulk storage', 1, 1, 1, 0, 0, 0, 1, 1, 2, 0),
    (3, '1300', 'Northgate pick faces', 1, 2, 0, 0, 0, 0, 0, 1, 1, 0),
    (4, '1400', 'Northgate packing', 1, 3, 0, 1, 0, 0, 0, 1, NULL, 0),
    (5, '1500', 'Northgate despatch', 1, 4, 0, 0, 1, 1, 0, 1, NULL, 0),
    (6, '2100', 'Riverside receiving dock', 2, 5, 0, 0, 0, 0, 1, 1, NULL, 0),
    (7, '2200', 'Riverside bulk storage', 2, 1, 1, 0, 0, 0, 1, 1, 2, 0),
    (8, '2500', 'Riverside despatch', 2, 4, 0, 0, 1, 1, 0, 1, NULL, 0)
ON CONFLICT DO NOTHING;

INSERT INTO AREAS_TARGETAREAS (AREAID, TARGETAREAID, SORTINDEX) VALUES
    (1, 2, 0),
    (6, 7, 0)
ON CONFLICT DO NOTHING;

INSERT INTO DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMENSIONDESC, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE, DIMTYPEHU, DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM, TRANUID) VALUES
    (1, 'PLT1', 'Standard pallet', 1200, 1000, 1500, 1.8, 1, 0, 0, 0, 0),
    (2, 'CTN1', 'Small carton', 400, 300, 200, 0.024, 1, 0, 1, 1, 0),
    (3, 'CTN2', 'Large carton', 600, 400, 400, 0.096, 1, 0, 1, 1, 0),
    (4, 'TOTE', 'Pick tote', 600, 400, 300, 0.072, 1, 0, 0, 0, 0),
    (5, 'SHLF', 'Shelf bin', 1000, 600, 500, 0.3, 0, 1, 0, 0, 0),
    (6, 'RACK', 'Pallet rack position', 1300, 1100, 1800, 2.574, 0, 1, 0, 0, 0)
ON CONFLICT DO NOTHING;

INSERT INTO BINS (BINID, BINNO, BINDESC, AREAID, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, BINPRIORITY, STATUSID, CREATEUID) VALUES
    (1, 'NREC0001', 'Door 1', 1, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (2, 'NREC0002', 'Door 2', 1, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (3, 'NBLK0101', NULL, 2, 6, '01', '01', 'A', 1, 1700, 0),
    (4, 'NBLK0102', NULL, 2, 6, '01', '02', 'A', 2, 1700, 0),
    (5, 'NBLK0103', NULL, 2, 6, '01', '03', 'A', 3, 1700, 0),
    (6, 'NBLK0201', NULL, 2, 6, '02', '01', 'A', 4, 1700, 0),
    (7, 'NBLK0202', NULL, 2, 6, '02', '02', 'A', 5, 1700, 0),
    (8, 'NBLK0203', NULL, 2, 6, '02', '03', 'A', 6, 1700, 0),
    (9, 'NPCK0101', NULL, 3, 5, '01', '01', 'A', 1, 1700, 0),
    (10, 'NPCK0102', NULL, 3, 5, '01', '02', 'A', 2, 1700, 0),
    (11, 'NPCK0103', NULL, 3, 5, '01', '03', 'A', 3, 1700, 0),
    (12, 'NPCK0104', NULL, 3, 5, '01', '04', 'A', 4, 1700, 0),
    (13, 'NPAK0001', 'Packing bench 1', 4, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (14, 'NPAK0002', 'Packing bench 2', 4, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (15, 'NDSP0001', 'Sun Couriers lane', 5, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (16, 'NDSP0002', 'Other couriers lane', 5, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (17, 'NDSP0003', 'Shipment staging', 5, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (18, 'RREC0001', 'Door 1', 6, NULL, NULL, NULL, NULL, NULL, 1700, 0),
    (19, 'RBLK0101', NULL, 7, 6, '01', '01', 'A', 1, 1700, 0),
    (20, 'RBLK0102', NULL, 7, 6, '01', '02', 'A', 2, 1700, 0),
    (21, 'RBLK0103', NULL, 7, 6, '01', '03', 'A', 3, 1700, 0),
    (22, 'RDSP0001', 'Despatch lane', 8, NULL, NULL, NULL, NULL, NULL, 1700, 0)
ON CONFLICT DO NOTHING;

INSERT INTO ZONES (ZONEID, ZONENAME, PROCESSTIMEPERHU, USERCOUNT) VALUES
    (1, 'Northgate bulk', 120, 2),
    (2, 'Northgate picking', 45, 4)
ON CONFLICT DO NOTHING;
INSERT INTO ZONE_AREAS (ZONEID, AREAID) VALUES (1, 2), (2, 3), (2, 4) ON CONFLICT DO NOTHING;

INSERT INTO DEPARTMENTS (DEPARTMENTNO, DEPARTMENTDESC, CREATEUID) VALUES
    ('APP', 'Apparel', 0),
    ('OUT', 'Outdoor', 0),
    ('HOM', 'Homeware', 0)
ON CONFLICT DO NOTHING;

INSERT INTO PRODUCTTYPES (TYPENO, TYPEDESC, CREATEUID) VALUES
    ('TSH', 'T-shirt', 0),
    ('JKT', 'Jacket', 0),
    ('TNT', 'Tent', 0),
    ('MUG', 'Mug', 0),
    ('TWL', 'Towel', 0)
ON CONFLICT DO NOTHING;

-- The site's own stock statuses.
INSERT INTO STATUS (STATUSID, STATUSDESC, SORTINDEX, STATUSGROUP, STATUSSUBGROUP, CREATEUID, MODIFYUID) VALUES
    (9001, 'Quality hold', 1, 'Inventory', 'CUSTOM', 0, 0),
    (9002, 'Customer returns', 2, 'Inventory', 'CUSTOM', 0, 0)
ON CONFLICT DO NOTHING;

INSERT INTO STORAGETYPES (STORAGETYPEID, STORAGETYPECODE, STORAGETYPEDESC, TRANUID) VALUES
    (1, 'AMB', 'Ambient', 0),
    (2, 'BULKY', 'Bulky goods', 0)
ON CONFLICT DO NOTHING;

INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC, ADDRESS1, ADDRESS2, POSTALCODE, TELEPHONE, EMAIL, CONTACT, CREATEUID) VALUES
    (1, 'ACM', 'Acme', 'Acme Apparel', '7 Loom Street', 'Northgate', '2001', '011 555 0300', 'orders@acme.example', 'Thandi Nkosi', 0),
    (2, 'BOR', 'Borealis', 'Borealis Outdoor', '31 Summit Avenue', 'Highveld', '3201', '012 555 0400', 'logistics@borealis.example', 'Johan Venter', 0),
    (3, 'COB', 'Cobalt', 'Cobalt Home', '88 Kiln Road', 'Riverside', '8001', '021 555 0500', 'supply@cobalt.example', 'Amina Patel', 0)
ON CONFLICT DO NOTHING;

INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC, CREATEUID) VALUES
    (1, 1, 'ACM-RETAIL', 'Acme retail stores', 0),
    (2, 1, 'ACM-ONLINE', 'Acme online shop', 0),
    (3, 2, 'BOR-MAIN', 'Borealis main stock', 0),
    (4, 2, 'BOR-OUTLET', 'Borealis outlet stock', 0),
    (5, 3, 'COB-STORES', 'Cobalt stores', 0),
    (6, 3, 'COB-WEB', 'Cobalt web orders', 0)
ON CONFLICT DO NOTHING;

INSERT INTO ACCOUNTTYPES (ACCOUNTTYPEID, ACCOUNTTYPENO, ACCOUNTTYPEDESC) VALUES
    (1, 'STD', 'Standard account'),
    (2, 'KEY', 'Key account')
ON CONFLICT DO NOTHING;

INSERT INTO ACCOUNTS (ACCOUNTID, CUSTOMERID, ACCOUNTNO, ACCOUNTDESC, ACCOUNTTYPEID, CLIENTREF, BILLING_ADDRESS1, BILLING_ADDRESS2, CREATEUID) VALUES
    (1, 1, 'A1001', 'Acme retail', 2, 'ACM-001', '7 Loom Street', 'Northgate', 0),
    (2, 3, 'B2001', 'Borealis main', 1, 'BOR-001', '31 Summit Avenue', 'Highveld', 0),
    (3, 5, 'C3001', 'Cobalt stores', 1, 'COB-001', '88 Kiln Road', 'Riverside', 0)
ON CONFLICT DO NOTHING;

INSERT INTO CUSTOMER_BUILDINGS (CUSTOMERID, BUILDINGID, SLOC) VALUES
    (1, 1, 'N001'),
    (3, 1, 'N002'),
    (5, 2, 'R001')
ON CONFLICT DO NOTHING;

INSERT INTO CUSTOMER_REFERENCES (CUSTOMERREFID, CUSTOMERID, REFERENCE, CREATEUID, CREATEDATE) VALUES
    (1, 1, 'ACME-STORES', 0, current_date),
    (2, 2, 'ACME-WEBSHOP', 0, current_date),
    (3, 3, 'BOREALIS-DC', 0, current_date),
    (4, 5, 'COBALT-RETAIL', 0, current_date)
ON CONFLICT DO NOTHING;

INSERT INTO PRODUCTMASTER (PRODUCTID, GROUPNO, DEPARTMENTNO, TYPENO, STYLENO, STYLEDESC, COLOURCODE, COLOURDESC, SIZECODE, SIZEDESC, SIZESORT, SKUNO,
                           PACKQTY, COSTPRICE, SELLPRICE, PRODUCTWEIGHT, PRODUCTLENGTH, PRODUCTWIDTH, PRODUCTHEIGHT, PRODUCTCUBE, STORAGETYPEID, CREATEUID) VALUES
    (1, 'TOPS', 'APP', 'TSH', 'TS100', 'Crew neck T-shirt', 'WHT', 'White', 'M', 'Medium', 2, '60010001', 1, 45.00, 99.99, 0.20, 300, 250, 20, 0.0015, 1, 0),
    (2, 'TOPS', 'APP', 'TSH', 'TS100', 'Crew neck T-shirt', 'WHT', 'White', 'L', 'Large', 3, '60010002', 1, 45.00, 99.99, 0.22, 300, 250, 20, 0.0015, 1, 0),
    (3, 'TOPS', 'APP', 'TSH', 'TS100', 'Crew neck T-shirt', 'BLK', 'Black', 'M', 'Medium', 2, '60010003', 1, 45.00, 99.99, 0.20, 300, 250, 20, 0.0015, 1, 0),
    (4, 'OUTER', 'APP', 'JKT', 'JK200', 'Rain jacket', 'NVY', 'Navy', 'M', 'Medium', 2, '60020001', 1, 210.00, 499.00, 0.65, 400, 300, 60, 0.0072, 1, 0),
    (5, 'OUTER', 'APP', 'JKT', 'JK200', 'Rain jacket', 'NVY', 'Navy', 'L', 'Large', 3, '60020002', 1, 210.00, 499.00, 0.70, 400, 300, 60, 0.0072, 1, 0),
    (6, 'CAMP', 'OUT', 'TNT', 'TN300', 'Two-person tent', 'GRN', 'Green', 'STD', 'Standard', 1, '70010001', 1, 650.00, 1499.00, 2.80, 550, 180, 180, 0.01782, 2, 0),
    (7, 'CAMP', 'OUT', 'TNT', 'TN400', 'Four-person tent', 'GRN', 'Green', 'STD', 'Standard', 1, '70010002', 1, 980.00, 2299.00, 5.10, 650, 220, 220, 0.03146, 2, 0),
    (8, 'KITCH', 'HOM', 'MUG', 'MG500', 'Stoneware mug', 'BLU', 'Cobalt blue', 'STD', 'Standard', 1, '80010001', 6, 18.00, 49.99, 0.35, 120, 90, 100, 0.00108, 1, 0),
    (9, 'BATH', 'HOM', 'TWL', 'TW600', 'Bath towel', 'GRY', 'Grey', 'BATH', 'Bath', 1, '80020001', 1, 60.00, 149.00, 0.60, 350, 250, 80, 0.007, 1, 0),
    (10, 'BATH', 'HOM', 'TWL', 'TW600', 'Hand towel', 'GRY', 'Grey', 'HAND', 'Hand', 2, '80020002', 1, 30.00, 79.00, 0.25, 250, 200, 50, 0.0025, 1, 0)
ON CONFLICT DO NOTHING;

INSERT INTO PRODUCTBARCODES (PRODUCTBARCODEID, PRODUCTID, BARCODEVALUE, CREATEUID) VALUES
    (1, 1, '6009876000019', 0),
    (2, 2, '6009876000026', 0),
    (3, 3, '6009876000033', 0),
    (4, 4, '6009876000040', 0),
    (5, 5, '6009876000057', 0),
    (6, 6, '6009876000064', 0),
    (7, 7, '6009876000071', 0),
    (8, 8, '6009876000088', 0),
    (9, 9, '6009876000095', 0),
    (10, 10, '6009876000101', 0)
ON CONFLICT DO NOTHING;

-- Each client's products as items of each of its customers.
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID, ITEMATT1, STATUSID, CREATEUID) VALUES
    (1, 1, 1, 'A', 1003, 0), (2, 2, 1, 'A', 1003, 0), (3, 3, 1, 'A', 1003, 0), (4, 4, 1, 'A', 1003, 0), (5, 5, 1, 'A', 1003, 0),
    (6, 1, 2, 'A', 1003, 0), (7, 2, 2, 'A', 1003, 0), (8, 4, 2, 'A', 1003, 0),
    (9, 6, 3, 'A', 1003, 0), (10, 7, 3, 'A', 1003, 0), (11, 6, 4, 'B', 1003, 0),
    (12, 8, 5, 'A', 1003, 0), (13, 9, 5, 'A', 1003, 0), (14, 10, 5, 'A', 1003, 0), (15, 8, 6, 'A', 1003, 0)
ON CONFLICT DO NOTHING;

-- One stored HU in the Northgate bulk area, holding two of the first client's products.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID) VALUES
    (1, 'HU00000001', 1, 3, 1053, 0)
ON CONFLICT DO NOTHING;
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID) VALUES
    (1, 1, 1, 12, 1070, 0), (2, 1, 2, 6, 1070, 0)
ON CONFLICT DO NOTHING;

INSERT INTO ITEMDIMRATIO (ITEMID, DIMID, DIMQTY, CREATEUID, MODIFIEDUID) VALUES
    (1, 2, 24, 0, 0), (1, 3, 60, 0, 0), (2, 2, 24, 0, 0), (4, 3, 12, 0, 0),
    (9, 1, 40, 0, 0), (12, 2, 36, 0, 0), (13, 3, 20, 0, 0)
ON CONFLICT DO NOTHING;

INSERT INTO RATIOS (RATIOID, RATIONAME, CREATEUID) VALUES (1, 'Crew neck size run', 0) ON CONFLICT DO NOTHING;
INSERT INTO RATIOS_ITEMS (ID, RATIOID, ITEMID, QTY) VALUES (1, 1, 1, 4), (2, 1, 2, 2) ON CONFLICT DO NOTHING;

INSERT INTO PRODUCTAREAS (PRODUCTID, AREAID, SORTINDEX) VALUES (1, 3, 0), (2, 3, 0) ON CONFLICT DO NOTHING;

-- Pick faces of the Northgate pick area.
UPDATE BINS SET RPLITEMID = 1, RPLITEMDIMID = 2, RPLMAXQTY = 96, RPLROQTY = 24, RPLENABLED = 1
 WHERE BINID = 9 AND RPLITEMID IS NULL;
UPDATE BINS SET RPLITEMID = 2, RPLITEMDIMID = 2, RPLMAXQTY = 96, RPLROQTY = 24, RPLENABLED = 1
 WHERE BINID = 10 AND RPLITEMID IS NULL;

-- Acme's two stores are children of the Acme store group; suppliers share type 1
-- with the destinations.
INSERT INTO LOCATIONS (LOCATIONID, LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1, ADDRESS1, ADDRESS2, POSTALCODE, COUNTRYCODE, TELEPHONE, EMAIL, CHECKMETHODID, PARENTLOCATIONID, UNPACKBINID, CREATEUID) VALUES
    (1, 1, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall', 'Northgate', '2001', 'ZA', '011 555 0601', 'northgate@acme.example', 1, 6, NULL, 0),
    (2, 1, 'ST002', 'Acme Harbour Centre', 'Shop 3, Harbour Centre', 'Riverside', '8001', 'ZA', '021 555 0602', 'harbour@acme.example', 1, 6, NULL, 0),
    (3, 1, 'ST003', 'Borealis Peak Outfitters', '5 Pass Road', 'Highveld', '3201', 'ZA', '012 555 0603', 'peak@borealis.example', 0, NULL, 13, 0),
    (4, 1, 'ST004', 'Cobalt Home Central', '90 Market Street', 'Northgate', '2001', 'ZA', '011 555 0604', 'central@cobalt.example', 2, NULL, NULL, 0),
    (5, 1, 'SUP01', 'Loomcraft Textiles', '2 Mill Lane', 'Northgate', '2002', 'ZA', '011 555 0700', 'sales@loomcraft.example', NULL, NULL, NULL, 0),
    (6, 1, 'GRP01', 'Acme store group', '7 Loom Street', 'Northgate', '2001', 'ZA', '011 555 0300', 'stores@acme.example', 1, NULL, NULL, 0)
ON CONFLICT DO NOTHING;

INSERT INTO LOCATIONCLIENTS (LOCATIONCLIENTID, LOCATIONID, CLIENTID, UNPACKBINID, SHIPMENTBINID) VALUES
    (1, 1, 1, 13, 17),
    (2, 2, 1, 13, 17),
    (3, 4, 3, 14, 17)
ON CONFLICT DO NOTHING;

INSERT INTO ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC, TRANUID) VALUES
    (1, 'STD', 'Standard order', 0),
    (2, 'PROMO', 'Promotion order', 0),
    (3, 'WAV', 'Wave order', 0)
ON CONFLICT DO NOTHING;

INSERT INTO REASONS (REASONID, REASONDESC, VISIBLE, CREATEUID) VALUES
    (500, 'Damaged', 1, 0),
    (501, 'Found in stock', 1, 0),
    (502, 'Count correction', 1, 0)
ON CONFLICT DO NOTHING;
INSERT INTO REASONCATEGORIES (CATEGORYID, CATEGORYDESC) VALUES (1, 'Write-offs'), (2, 'Corrections') ON CONFLICT DO NOTHING;
INSERT INTO REASON_CATEGORIES (REASONCATID, REASONID, CATEGORYID) VALUES (1, 500, 1), (2, 502, 2) ON CONFLICT DO NOTHING;

INSERT INTO LABELPRINTERS (PRINTERCODE, PRINTERNAME, HOSTNAME, PRINTPORT, PRINTSPEED, PRINTDENSITY) VALUES
    ('LP01', 'Despatch label printer', 'labelprint01', '9100', 4, 10)
ON CONFLICT DO NOTHING;
INSERT INTO LABELTEMPLATES (TEMPLATEID, TEMPLATEDESC, TEMPLATETYPE, LABELWIDTH, LABELLENGTH, LABELGAP, ISDEFAULT) VALUES
    (1, 'Despatch label 100x150', 'DESPATCH', 100, 150, 3, 1)
ON CONFLICT DO NOTHING;
-- The default product label; its text is stored hex-encoded like an uploaded printer file.
INSERT INTO LABELTEMPLATES (TEMPLATEID, TEMPLATEDESC, TEMPLATETYPE, LABELWIDTH, LABELLENGTH, LABELGAP, ISDEFAULT, DATA) VALUES
    (2, 'Product label 34x74', 'SKU', 74, 34, 3, 1,
     upper(encode(convert_to(E'\r\nN\r\nq592\r\nQ272,24\r\nA20,20,0,4,1,1,N,"[skuno]"\r\n'
                             'A20,70,0,3,1,1,N,"[styledesc]"\r\nA20,110,0,3,1,1,N,"[colourdesc] [sizedesc]"\r\n'
                             'B20,150,0,1,2,4,80,B,"[skuno]"\r\nP1\r\n', 'WIN1252'), 'hex')))
ON CONFLICT DO NOTHING;
-- The local run names its workstation; its labels go to the demo printer.
\if :{?workstation}
INSERT INTO LABELROUTES (PRINTEDFROM, TEMPLATEID, PRINTERCODE) VALUES
    (upper(:'workstation'), 1, 'LP01'),
    (upper(:'workstation'), 2, 'LP01')
ON CONFLICT DO NOTHING;
\endif
INSERT INTO REPORTPRINTERS (PRINTERCODE, PRINTERDESC) VALUES ('RP01', 'Office laser printer') ON CONFLICT DO NOTHING;
INSERT INTO LOCATIONTEMPLATES (LOCATIONID, TEMPLATEID) VALUES (1, 1), (2, 1), (3, 1), (4, 1), (6, 1) ON CONFLICT DO NOTHING;
INSERT INTO REPORTPRINTERS (PRINTERCODE, PRINTERDESC, PRINTERNAME, ENABLED)
    VALUES ('RP01', 'Office laser printer', 'Office Laser', 1) ON CONFLICT DO NOTHING;
UPDATE REPORTPRINTERS SET PRINTERNAME = 'Office Laser', ENABLED = 1 WHERE PRINTERCODE = 'RP01' AND PRINTERNAME IS NULL;
-- The despatch-unit manifest with a small layout, one waiting job for it on the demo
-- printer and, for the local run, a route from its workstation.
INSERT INTO REPORTS (REPORTCODE, REPORTDESC, REPORTDATA)
SELECT 'DUManifest', 'Despatch unit manifest',
       E'<?xml version="1.0" encoding="utf-8"?>\r\n<TfrxReport Version="4.0" ReportOptions.Name="DU manifest">\r\n'
       '  <TfrxReportPage Name="Page1">\r\n    <TfrxMemoView Name="Title" Text="Despatch unit [huid]"/>\r\n'
       '  </TfrxReportPage>\r\n</TfrxReport>\r\n'
WHERE NOT EXISTS (SELECT 1 FROM REPORTS WHERE REPORTCODE = 'DUManifest');
INSERT INTO REPORTSPOOL (REPORTCODE, PARAMETERS, PRINTERCODE)
SELECT 'DUManifest', 'huid=1', 'RP01'
WHERE NOT EXISTS (SELECT 1 FROM REPORTSPOOL WHERE PRINTERCODE = 'RP01');
\if :{?workstation}
INSERT INTO REPORTROUTES (PRINTEDFROM, REPORTID, PRINTERCODE)
SELECT :'workstation', REPORTID, 'RP01' FROM REPORTS WHERE REPORTCODE = 'DUManifest'
ON CONFLICT DO NOTHING;
\endif
INSERT INTO LOCATIONTEMPLATES (LOCATIONID, TEMPLATEID) VALUES (1, 1), (2, 1), (3, 1), (4, 1) ON CONFLICT DO NOTHING;
INSERT INTO COURIERTEMPLATES (COURIERID, TEMPLATEID) VALUES (1, 1), (2, 1) ON CONFLICT DO NOTHING;

-- The seeded couriers get their despatch lanes.
UPDATE COURIERS SET BINID = 15 WHERE COURIERID = 1 AND BINID IS NULL;
UPDATE COURIERS SET BINID = 16 WHERE COURIERID = 2 AND BINID IS NULL;

-- Sun Couriers ships from Northgate to three destination regions.
INSERT INTO COURIERREGIONS (COURIERREGIONID, COURIERID, REGIONNAME, REGIONDESC) VALUES
    (1, 1, 'NGT', 'Northgate'),
    (2, 1, 'CITY', 'City and suburbs'),
    (3, 1, 'COAST', 'Coastal towns'),
    (4, 1, 'INLAND', 'Inland towns')
ON CONFLICT DO NOTHING;
INSERT INTO COURIERLOCATIONS (COURIERLOCATIONID, COURIERID, COURIERREGIONID, LOCATIONNAME, GROUPNAME, POSTALCODE, RATEAREA) VALUES
    (1, 1, 1, 'Northgate', 'Gauteng', '2002', 'A'),
    (2, 1, 2, 'Northgate Central', 'Gauteng', '2001', 'A'),
    (3, 1, 3, 'Riverside', 'Coast', '8001', 'C'),
    (4, 1, 4, 'Highveld', 'Inland', '3201', 'B')
ON CONFLICT DO NOTHING;
INSERT INTO COURIER_REGION_SERVICELEVELS (COURIERREGIONSLID, REGIONID, TOREGIONID, SERVICELEVELID, MINWEIGHT, MAXWEIGHT, LENGTH, WIDTH, HEIGHT, CUBE, CREATEUID) VALUES
    (1, 1, 2, 1, 0, 10, 600, 400, 400, 0.096, 0),
    (2, 1, 2, 0, 10.001, 30, 1200, 1000, 1500, 1.8, 0),
    (3, 1, 3, 0, 0, 30, 1200, 1000, 1500, 1.8, 0),
    (4, 1, 3, 3, NULL, NULL, NULL, NULL, NULL, NULL, 0),
    (5, 1, 4, 3, NULL, NULL, NULL, NULL, NULL, NULL, 0)
ON CONFLICT DO NOTHING;

INSERT INTO SOVREL (SOVRELID, COURIERID, MINSEC, MAXSEC, COLOURRGB, PRIORITY) VALUES
    (1, 1, NULL, 7200, '00FF00', 1),
    (2, 1, 7200, 14400, 'FF9F00', 2),
    (3, 1, 14400, NULL, 'FF0000', 3)
ON CONFLICT DO NOTHING;

INSERT INTO SHIPMENTHUBS (SHIPMENTHUBID, HUBCODE, HUBDESC, BINID, CONFIRMLEADTIME, SHIPLEADTIME) VALUES
    (1, 'NGTHUB', 'Northgate hub', 17, 3600, 7200)
ON CONFLICT DO NOTHING;
INSERT INTO SHIPMENTHUB_LOCATIONS (SHIPLOCID, SHIPMENTHUBID, LOCATIONID) VALUES (1, 1, 1), (2, 1, 4) ON CONFLICT DO NOTHING;

INSERT INTO WORKSTATION_SETUP (ID, PCNAME, DESPNOTE_PRINTER, POLLINGTIMER) VALUES
    (1, 'NGT-DESPATCH-01', 'Office laser printer', 0)
ON CONFLICT DO NOTHING;

-- A purchase order of Acme from its supplier, announced by a notice of two
-- cartons, ready to be booked on a delivery.
INSERT INTO POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, REF1, LOCATIONID, DELIVERYDATE, ALLOWPOUPDATE, ALLOWASNUPDATE,
                      ALLOWMANUPDATE, BLANKETPO, BLINDRECEIVE, ALLOWMIXEDITEMPALLET, ALLOWOVERRECEIVE, COMBINEPALLET, CREATEUID, STATUSID) VALUES
    (1, 1, 'ACM-PO-1001', 'Internal', 'Winter knitwear', 'WK26', 5, date_trunc('day', now()) + interval '2 days', 0, 0, 1, 0, 0, 1, 0, 1, 0, 1020)
ON CONFLICT DO NOTHING;

INSERT INTO ASNHEADER (ASNID, ASNNO, CLIENTID, ASNSOURCE, DESCRIPTION, REF1, CREATEUID, STATUSID) VALUES
    (1, 'ACM-ASN-5001', 1, 'Internal', 'Loomcraft shipment 5001', 'WK26', 0, 1022)
ON CONFLICT DO NOTHING;

INSERT INTO ASNHUHEADER (ASNHUID, ASNHUNO, ASNID, HUWEIGHT, DIMENSIONID, CASENO, BATCHNO, MODELNO, CREATEUID) VALUES
    (1, 'ACMCTN0001', 1, 14.5, 3, 'C1', 'B2611', 'KN-100', 0),
    (2, 'ACMCTN0002', 1, 9.2, 3, 'C2', 'B2611', 'KN-200', 0)
ON CONFLICT DO NOTHING;

INSERT INTO INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, ITEMID, INTAKELINENO, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY,
                        CREATEUID, STATUSID) VALUES
    (1, 1, 1, 1, 1, '1', 24, 0, 0, 0, 0, 1030),
    (2, 1, 1, 1, 2, '2', 24, 0, 0, 0, 0, 1030),
    (3, 1, 1, 2, 4, '3', 12, 0, 0, 0, 0, 1030)
ON CONFLICT DO NOTHING;

-- Three more orders of Acme on deliveries at the first door: one booked and not
-- started, one being received with online receiving on, one accepted.
INSERT INTO POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, LOCATIONID, ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE,
                      BLANKETPO, CREATEUID, STATUSID, DELIVERYID) VALUES
    (2, 1, 'ACM-PO-1002', 'Internal', 'Spring basics', 5, 0, 0, 1, 0, 0, 1020, 1),
    (3, 1, 'ACM-PO-1003', 'Internal', 'Socks top-up', 5, 0, 0, 1, 0, 0, 1020, 2),
    (4, 1, 'ACM-PO-1004', 'Internal', 'Autumn knitwear', 5, 0, 0, 1, 0, 0, 1020, 3)
ON CONFLICT DO NOTHING;

INSERT INTO DELIVERYHEADER (DELIVERYID, POID, BINID, REF1, REF2, ARRIVALDATE, CREATEUID, STARTDATE, STARTUID, ONLINEENABLED,
                            ONLINEDATE, ONLINEUID, ACCEPTDATE, ACCEPTUID, AUTOROUTEID, STATUSID, EXPORTID_START) VALUES
    (1, 2, 1, 'ACMPAL0001', 'TRUCK 12', date_trunc('day', now()), 0, NULL, NULL, 0, NULL, NULL, NULL, NULL, 1, 1040, 0),
    (2, 3, 1, 'ACMPAL0002', 'TRUCK 14', date_trunc('day', now()), 0, now() - interval '2 hours', 0, 1,
     now() - interval '1 hour', 0, NULL, NULL, 1, 1041, 1),
    (3, 4, 1, 'ACMPAL0003', 'TRUCK 9', date_trunc('day', now()) - interval '1 day', 0, now() - interval '1 day', 0, 0, NULL, NULL,
     now() - interval '20 hours', 0, 1, 1042, 1)
ON CONFLICT DO NOTHING;

INSERT INTO INTAKELINE (INTAKELINEID, POID, DELIVERYID, ITEMID, INTAKELINENO, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY,
                        CREATEUID, STATUSID) VALUES
    (4, 2, 1, 3, '1', 30, 0, 0, 0, 0, 1030),
    (5, 2, 1, 5, '2', 18, 0, 0, 0, 0, 1030),
    (6, 3, 2, 4, '1', 40, 10, 10, 10, 0, 1030),
    (7, 4, 3, 1, '1', 12, 12, 12, 12, 0, 1030)
ON CONFLICT DO NOTHING;

INSERT INTO DELIVERYLINE (DELIVERYLINEID, DELIVERYID, INTAKELINEID, TRANTYPEID, TRANDATE, TRANUID, HUNO, BUILDINGNO, AREANO,
                          BINNO, PALLETNO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY) VALUES
    (1, 2, 6, 104, now() - interval '90 minutes', 0, 'ACMHU9001', NULL, NULL, 'NREC0001', 'ACMPAL0002', 4, 10, 10, 10),
    (2, 3, 7, 104, now() - interval '22 hours', 0, 'ACMHU9002', NULL, NULL, 'NREC0001', 'ACMPAL0003', 1, 12, 12, 12)
ON CONFLICT DO NOTHING;

-- Northgate's auto-routing: pick faces first, then empty bulk bins, then any
-- putaway area; what none of them takes goes to the second receiving door.
INSERT INTO AUTOROUTE (AUTOROUTEID, AUTOROUTENO, DESCRIPTION, CREATEUID, DEFFAILBINID, DEFSUCCESSBINID) VALUES
    (1, 'NGT-STANDARD', 'Northgate: pick face, bulk, putaway', 0, 2, 2)
ON CONFLICT DO NOTHING;

INSERT INTO AUTOROUTE_RULES (RULEID, AUTOROUTEID, PRIORITY, ENABLED, RULETYPEID, FAILACTIONID, FAILBINID, LOGFAILURE, FAILRESULTFIELD,
                             SUCCEEDACTIONID, LOGSUCCEED, SUCCEEDRESULTFIELD)
SELECT r.ruleid, 1, r.priority, 1, t.RULETYPEID, f.ACTIONID, r.failbin, r.logfail, 'NOTE3', c.ACTIONID, 1, 'NOTE3'
  FROM (VALUES (1, 1, 'PICKING', 'NEXT', NULL::integer, 0),
               (2, 2, 'BULK', 'NEXT', NULL::integer, 0),
               (3, 3, 'PUTAWAY', 'ROUTETOBIN', 2, 1)) AS r (ruleid, priority, ruletype, failaction, failbin, logfail)
  JOIN AUTOROUTE_RULETYPES t ON t.RULETYPENO = r.ruletype
  JOIN AUTOROUTE_ACTION f ON f.ACTIONNO = r.failaction
  JOIN AUTOROUTE_ACTION c ON c.ACTIONNO = 'COMMIT'
ON CONFLICT DO NOTHING;

INSERT INTO AUTOROUTE_RULEPARAMS (RULEID, PARAMNAME, PARAMVALUE) VALUES
    (1, 'RULE_Pick_BinPriority', '1'),
    (1, 'RULE_Pick_FailHigherPriorityInBulk', '1'),
    (1, 'RULE_Pick_FailHigherPriorityInPutaway', '0'),
    (2, 'RULE_Bulk_StockStrategy', '0'),
    (2, 'RULE_Bulk_FailIfNoPick', '0'),
    (2, 'RULE_Bulk_PriorityBasedOnPick', '1'),
    (2, 'RULE_Bulk_AnyBINOnNoPick', '1'),
    (3, 'RULE_Putaway_PutAwayArea', '1'),
    (3, 'RULE_Putaway_SpecificArea', '0')
ON CONFLICT DO NOTHING;

-- Slotting rules of the layout: one on a building, one on an area and one on a bin.
INSERT INTO ITEMRULES (RULEID, TARGETTYPE, TARGETID, RULEENABLED, RULEFORMULA) VALUES
    (11, 1, 1, 1, 'coalesce(pr.grade, '''') <> ''X'''),
    (12, 2, 2, 1, 'pr.styleno not like ''TEST%'''),
    (13, 3, 3, 0, 'upper(pr.styleno) like ''A%'' or pr.grade is null')
ON CONFLICT DO NOTHING;

-- One touch-screen packing station on the Northgate layout; its lists hold the bins as the picker shows them.
INSERT INTO TOUCHSCREENSETTINGS (WORKSTATIONID, WORKSTATIONNAME, PRINTERCODE, PACKINGORDERAGELIMIT, RECEIVINGBINID,
    DEFAULTRECEIVINGBINID, DEFAULTRECEIVEDBINID, DEFAULTRECEIVEDPALLETBINID, DEFAULTDESTINATIONWASTEBINID,
    DEFAULTCHECKEDBINID, DEFAULTERRORBINID, SPLITTINGBINID, PACKINGAREAID, PACKINGBINID, PACKEDBINID,
    COMPLETEORDERSORTINGBINNOS, COMPLETEORDERPACKINGBINNOS, PARTIALORDERSORTINGBINNOS, PARTIALORDERPACKINGBINNOS,
    AVAILABLESORTINGBINNOS, AVAILABLEPUTAWAYBINNOS, CREATEDATE, CREATEUID) VALUES
    (1, 'NGT-TOUCH-01', 'LP01', 120, 1, 2, 3, 4, 8, 15, 16, 9, 4, 13, 14,
     'NPCK0102,NPCK0103', 'NPAK0001 - Packing bench 1,NPAK0002 - Packing bench 2', 'NPCK0104', 'NPAK0002 - Packing bench 2',
     'NBLK0201', 'NBLK0202', now(), 0)
ON CONFLICT DO NOTHING;

-- Keys given by the database or drawn by the screens continue above the demo rows:
-- here for the files below, and again after the last of them.
CREATE OR REPLACE FUNCTION pg_temp.demo_sync_keys() RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_temp.sync_sequence('gen_buildingid', 'buildings', 'BUILDINGID');
    PERFORM pg_temp.sync_sequence('gen_areaid', 'areas', 'AREAID');
    PERFORM pg_temp.sync_sequence('gen_binid', 'bins', 'BINID');
    PERFORM pg_temp.sync_sequence('gen_zoneid', 'zones', 'ZONEID');
    PERFORM pg_temp.sync_sequence('gen_dimensionid', 'dimensions', 'DIMENSIONID');
    PERFORM pg_temp.sync_sequence('gen_storagetypeid', 'storagetypes', 'STORAGETYPEID');
    PERFORM pg_temp.sync_sequence('gen_clientid', 'clients', 'CLIENTID');
    PERFORM pg_temp.sync_sequence('gen_customerid', 'customers', 'CUSTOMERID');
    PERFORM pg_temp.sync_sequence('gen_accountid', 'accounts', 'ACCOUNTID');
    PERFORM pg_temp.sync_sequence('gen_customer_references_id', 'customer_references', 'CUSTOMERREFID');
    PERFORM pg_temp.sync_sequence('gen_productid', 'productmaster', 'PRODUCTID');
    PERFORM pg_temp.sync_sequence('gen_productbarcodeid', 'productbarcodes', 'PRODUCTBARCODEID');
    PERFORM pg_temp.sync_sequence('gen_itemid', 'items', 'ITEMID');
    PERFORM pg_temp.sync_sequence('gen_ratioid', 'ratios', 'RATIOID');
    PERFORM pg_temp.sync_sequence('gen_ratios_items_id', 'ratios_items', 'ID');
    PERFORM pg_temp.sync_sequence('gen_locationid', 'locations', 'LOCATIONID');
    PERFORM pg_temp.sync_sequence('gen_locationclients_id', 'locationclients', 'LOCATIONCLIENTID');
    PERFORM pg_temp.sync_sequence('gen_ordertypeid', 'ordertypes', 'ORDERTYPEID');
    PERFORM pg_temp.sync_sequence('gen_reasonid', 'reasons', 'REASONID');
    PERFORM pg_temp.sync_sequence('gen_reasoncategory_id', 'reasoncategories', 'CATEGORYID');
    PERFORM pg_temp.sync_sequence('gen_labeltemplateid', 'labeltemplates', 'TEMPLATEID');
    PERFORM pg_temp.sync_sequence('gen_huid', 'huheader', 'HUID');
    PERFORM pg_temp.sync_sequence('gen_touchscreenworkstationid', 'touchscreensettings', 'WORKSTATIONID');
    PERFORM pg_temp.sync_sequence('gen_hulineid', 'huline', 'HULINEID');
    PERFORM pg_temp.sync_sequence('gen_courierregionid', 'courierregions', 'COURIERREGIONID');
    PERFORM pg_temp.sync_sequence('gen_courierlocationid', 'courierlocations', 'COURIERLOCATIONID');
    PERFORM pg_temp.sync_sequence('gen_courierregionslid', 'courier_region_servicelevels', 'COURIERREGIONSLID');
    PERFORM pg_temp.sync_sequence('gen_sovrelsequence', 'sovrel', 'SOVRELID');
    PERFORM pg_temp.sync_sequence('gen_shipmenthubid', 'shipmenthubs', 'SHIPMENTHUBID');
    PERFORM pg_temp.sync_sequence('gen_shiphublocation_id', 'shipmenthub_locations', 'SHIPLOCID');
    PERFORM pg_temp.sync_sequence('gen_workstation_setup_id', 'workstation_setup', 'ID');
    PERFORM pg_temp.sync_sequence('gen_poid', 'poheader', 'POID');
    PERFORM pg_temp.sync_sequence('gen_asnid', 'asnheader', 'ASNID');
    PERFORM pg_temp.sync_sequence('gen_asnhuid', 'asnhuheader', 'ASNHUID');
    PERFORM pg_temp.sync_sequence('gen_intakelineid', 'intakeline', 'INTAKELINEID');
    PERFORM pg_temp.sync_sequence('gen_deliveryid', 'deliveryheader', 'DELIVERYID');
    PERFORM pg_temp.sync_sequence('gen_deliverylineid', 'deliveryline', 'DELIVERYLINEID');
    PERFORM pg_temp.sync_sequence('gen_autorouteid', 'autoroute', 'AUTOROUTEID');
    PERFORM pg_temp.sync_sequence('gen_ruleid', 'autoroute_rules', 'RULEID');
    PERFORM pg_temp.sync_sequence('gen_ruleid', 'itemrules', 'RULEID');
END $$;
DO $$ BEGIN PERFORM pg_temp.demo_sync_keys(); END $$;

-- Settings, users and their rights live in the core tables.
SELECT to_regclass('systemkeys') IS NOT NULL AS have_settings,
       to_regclass('sysusers') IS NOT NULL AND to_regclass('accesslevels') IS NOT NULL
           AND to_regclass('accesslevels_actions') IS NOT NULL AND to_regclass('actions') IS NOT NULL
           AND to_regclass('sysusers_clients') IS NOT NULL AS have_users,
       EXISTS (SELECT 1 FROM pg_proc WHERE proname = 'crypt') AND EXISTS (SELECT 1 FROM pg_proc WHERE proname = 'gen_salt') AS have_crypt
\gset

\if :have_settings
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT s.name, 'General', s.value, NULL
  FROM (VALUES
        ('DEFAULT_LOCATIONTYPEID', '1'),
        ('DEFAULT_SERVICELEVEL', '3'),
        ('DIMENSION_TOLERANCE', '5'),
        ('CHECKMETHODID', '0'),
        ('CALCULATE_DU_SERVICELEVEL', 'True'),
        ('SERVICELEVEL_FROM_REGION', 'NGT'),
        ('SERVICELEVEL_PROCEDURE', 'SP_SETDUSERVICELEVEL_002'),
        ('DEFAULT_RECEIVE_BIN', 'NREC0001'),
        ('DEFAULT_SHIPMENT_BIN', 'NDSP0003'),
        ('SHIPMENT_AREAID', '5')
       ) AS s (name, value)
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = s.name)
ON CONFLICT DO NOTHING;

-- The site's words for a customer and for the three item values, for the screens'
-- captions and grid titles.
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT d.name, 'Dictionary', d.value, d.descr
  FROM (VALUES
        ('CUSTOMER', 'Customer', 'Customer'),
        ('ITEMATTVALUE1', 'Unit value', 'Value of one unit of the item'),
        ('ITEMATTVALUE2', 'Pack value', 'Value of one pack of the item'),
        ('ITEMATTVALUE3', 'Case value', 'Value of one case of the item')
       ) AS d (name, value, descr)
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = d.name)
ON CONFLICT DO NOTHING;
\endif

\if :have_users
INSERT INTO ACCESSLEVELS (ACCESSLEVELID, ACCESSLEVELNAME, ACCESSLEVELRANK, CREATEUID)
SELECT nextval('gen_accesslevelid'), l.name, l.rank, 0
  FROM (VALUES ('Supervisor', 10), ('Operator', 50)) AS l (name, rank)
 WHERE NOT EXISTS (SELECT 1 FROM ACCESSLEVELS a WHERE a.ACCESSLEVELNAME = l.name);

-- Supervisors have every right but the set-up menu; operators the process,
-- enquiry, scanner and touch-screen rights, but not typing a DU's weight: at the
-- packing bench it is read from the scale.
INSERT INTO ACCESSLEVELS_ACTIONS (ACCESSLEVELID, ACTID)
SELECT a.ACCESSLEVELID, x.ACTID
  FROM ACCESSLEVELS a
  JOIN ACTIONS x ON (a.ACCESSLEVELNAME = 'Supervisor' AND x.ACTMODULE <> '7 Setup')
                 OR (a.ACCESSLEVELNAME = 'Operator'
                     AND (x.ACTMODULE LIKE '2 Process%' OR x.ACTMODULE IN ('3 Enquiries', '9 Scanner', '10 Touch'))
                     AND x.ACTNAME <> 'ManualOverrideWeight')
 WHERE a.ACCESSLEVELNAME IN ('Supervisor', 'Operator')
   AND NOT EXISTS (SELECT 1 FROM ACCESSLEVELS_ACTIONS aa WHERE aa.ACCESSLEVELID = a.ACCESSLEVELID AND aa.ACTID = x.ACTID);

INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, ACCESSLEVELID, STATUSID, AUTHUID, COMPANY, JOBFUNCTION, EMAIL, CREATEDATE, CREATEUID)
SELECT u.uid, u.userno, u.name, u.surname,
       (SELECT a.ACCESSLEVELID FROM ACCESSLEVELS a
         WHERE (u.level = '' AND a.ACCESSLEVELRANK = 0) OR a.ACCESSLEVELNAME = u.level
         ORDER BY a.ACCESSLEVELRANK, a.ACCESSLEVELID LIMIT 1),
       1001, u.authuid, 'Northgate DC', u.job, u.email, now(), 0
  FROM (VALUES
        (101, '0101', 'Ada', 'Admin', '', 90101, 'Site administrator', 'ada.admin@northgate.example'),
        (102, '0102', 'Sam', 'Supervisor', 'Supervisor', 90102, 'Shift supervisor', 'sam.supervisor@northgate.example'),
        (103, '0103', 'Olu', 'Operator', 'Operator', 90103, 'Warehouse operator', 'olu.operator@northgate.example')
       ) AS u (uid, userno, name, surname, level, authuid, job, email)
 WHERE NOT EXISTS (SELECT 1 FROM SYSUSERS s WHERE s.UID = u.uid OR s.USERNO = u.userno);

SELECT :'have_crypt'::boolean AND :{?demo_password} AS set_passwords \gset
\if :set_passwords
UPDATE SYSUSERS SET USERPASSWORD = crypt(:'demo_password', gen_salt('bf'))
 WHERE UID IN (101, 102, 103) AND USERPASSWORD IS NULL;
\endif

INSERT INTO SYSUSERS_CLIENTS (UID, CLIENTID, CREATEDATE, CREATEUID)
SELECT c.uid, c.clientid, now(), 0
  FROM (VALUES (101, 1), (101, 2), (101, 3), (102, 1), (102, 2), (103, 1)) AS c (uid, clientid)
 WHERE EXISTS (SELECT 1 FROM SYSUSERS s WHERE s.UID = c.uid)
   AND NOT EXISTS (SELECT 1 FROM SYSUSERS_CLIENTS x WHERE x.UID = c.uid AND x.CLIENTID = c.clientid);
\endif

-- Stock on hand in both buildings and a few days of its movements, for the
-- inventory and movement enquiries. The pick faces also count to the bulk zone.
INSERT INTO ZONE_AREAS (ZONEID, AREAID) VALUES (1, 3) ON CONFLICT DO NOTHING;

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, NOTE1, STATUSID, CREATEUID) VALUES
    (11, 'HU00000011', 1, 3, 'P0001', 'Season stock', 1053, 0),
    (12, 'HU00000012', 1, 4, 'P0001', NULL, 1053, 0),
    (13, 'HU00000013', 1, 9, NULL, NULL, 1053, 0),
    (14, 'HU00000014', 1, 19, 'P0002', NULL, 1053, 0),
    (15, 'HU00000015', 1, 20, NULL, 'Returns', 1053, 0),
    (16, 'HU00000016', 1, 1, NULL, NULL, 1053, 0)
ON CONFLICT DO NOTHING;

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID) VALUES
    (11, 11, 1, 120, 1070, 0), (12, 11, 2, 60, 1070, 0), (13, 12, 4, 36, 1070, 0), (14, 13, 3, 24, 1070, 0),
    (15, 13, 1, 12, 1063, 0), (16, 14, 9, 8, 1070, 0), (17, 14, 10, 4, 1070, 0), (18, 15, 12, 72, 1070, 0),
    (19, 15, 13, 40, 1064, 0), (20, 16, 6, 30, 1062, 0)
ON CONFLICT DO NOTHING;

INSERT INTO MOVEMENTS (TRANID, TRANDATE, TRANUID, TRANTYPEID, HULINEID, TRANQTY, ITEMID, FROMBUILDINGID, FROMAREAID,
                       FROMBINID, FROMPALLETNO, FROMHUID, FROMHUNO, TOBUILDINGID, TOAREAID, TOBINID, TOPALLETNO, TOHUID,
                       TOHUNO, NOTE1, FROMSTATUSID, TOSTATUSID) VALUES
    (1, now() - interval '3 days', 102, 110, 11, 120, 1, 1, 1, 1, 'P0001', 11, 'HU00000011', 1, 2, 3, 'P0001', 11, 'HU00000011', 'Putaway', 1070, 1070),
    (2, now() - interval '3 days', 102, 110, 13, 36, 4, 1, 1, 2, 'P0001', 12, 'HU00000012', 1, 2, 4, 'P0001', 12, 'HU00000012', 'Putaway', 1070, 1070),
    (3, now() - interval '2 days', 103, 110, 14, 24, 3, 1, 2, 5, NULL, 13, 'HU00000013', 1, 3, 9, NULL, 13, 'HU00000013', 'To pick face', 1070, 1070),
    (4, now() - interval '2 days', 102, 110, 16, 8, 9, 2, 6, 18, 'P0002', 14, 'HU00000014', 2, 7, 19, 'P0002', 14, 'HU00000014', 'Putaway', 1070, 1070),
    (5, now() - interval '1 day', 102, 191, 15, 12, 1, 1, 3, 9, NULL, 13, 'HU00000013', 1, 3, 9, NULL, 13, 'HU00000013', 'Damaged', 1070, 1063),
    (6, now() - interval '1 day', 103, 110, 18, 72, 12, 2, 6, 18, NULL, 15, 'HU00000015', 2, 7, 20, NULL, 15, 'HU00000015', 'Returns', 1070, 1070),
    (7, now(), 102, 113, 12, 60, 2, 1, 2, 3, 'P0001', 11, 'HU00000011', 1, 2, 3, 'P0001', 11, 'HU00000011', 'Combined', 1070, 1070),
    (8, now(), 103, 110, 20, 30, 6, 1, 2, 6, NULL, 16, 'HU00000016', 1, 1, 1, NULL, 16, 'HU00000016', 'Back to dock', 1070, 1062)
ON CONFLICT DO NOTHING;

-- A few hand corrections for the stock adjustments enquiry.
INSERT INTO STOCKADJUSTMENTS (TRANID, TRANDATE, TRANUID, REASONID, ITEMID, UNITQTY, BUILDINGID, AREAID, BINID, PALLETNO,
                              HUNO, HUID, HULINEID, ADJNOTE1)
SELECT a.tranid, now() - a.age, 102, (SELECT min(REASONID) FROM REASONS), a.itemid, a.qty, a.building, a.area, a.bin,
       a.pallet, a.huno, a.huid, a.line, a.note
  FROM (VALUES (9, interval '2 days', 1, -2, 1, 2, 3, 'P0001', 'HU00000011', 11, 11, 'Damaged in putaway'),
               (10, interval '0 days', 12, 4, 2, 7, 20, NULL, 'HU00000015', 15, 18, 'Recount'))
       AS a (tranid, age, itemid, qty, building, area, bin, pallet, huno, huid, line, note)
 WHERE EXISTS (SELECT 1 FROM REASONS)
ON CONFLICT DO NOTHING;

DO $$
BEGIN
    PERFORM pg_temp.sync_sequence('gen_huid', 'huheader', 'HUID');
    PERFORM pg_temp.sync_sequence('gen_hulineid', 'huline', 'HULINEID');
    PERFORM pg_temp.sync_sequence('gen_tranid', 'movements', 'TRANID');
    PERFORM pg_temp.sync_sequence('gen_tranid', 'stockadjustments', 'TRANID');
END $$;

-- A closed order of Acme, despatched in three cartons through Sun Couriers, so
-- the despatch and consignment notes have an order to show (SO10001).
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, COURIERID, SERVICELEVELID, DESTNO, DESTNAME1, DESTNAME2,
                         DESTADDRESS1, DESTADDRESS2, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DESTCONTACT, DESTTELEPHONE,
                         DESTHUB, DESTREF, DESTREF2, NOTE1, DUEDATE, DESPATCHDATE, CLOSEDATE, DESPNOTEPRNSTATUS, CREATEUID)
SELECT 1, 'SO10001', 1, 1450, 1, 1, 'ST001', 'Acme Northgate Mall', 'Receiving desk', 'Shop 14, Northgate Mall', 'Northgate',
       'Johannesburg', '2001', 'ZA', 'Thandi Nkosi', '011 555 0601', 'JNB', 'PO-88412', 'R7', 'Deliver at the back entrance',
       date_trunc('day', now()), date_trunc('day', now()) + interval '10 hours', date_trunc('day', now()) + interval '11 hours', 2, 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER WHERE ORDERNO = 'SO10001');

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED)
SELECT o.ORDERID, l.lineno, 1, l.productid, l.qty
  FROM ORDERHEADER o,
       (VALUES (1, 1, 30), (2, 2, 12), (3, 4, 6)) AS l (lineno, productid, qty)
 WHERE o.ORDERNO = 'SO10001'
   AND NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID);

INSERT INTO STOCKDESPATCHED (TRANDATE, TRANUID, ORDERID, ORDERLINEID, BUILDINGID, HUNO, HUID, ITEMID, UNITQTY, TRACKINGNO, WEIGHT, DIMENSIONID)
SELECT o.DESPATCHDATE, 0, o.ORDERID, ol.ORDERLINEID, 1, d.huno, d.huid, d.itemid, d.qty, d.tracking, d.weight, 3
  FROM ORDERHEADER o
  JOIN (VALUES ('DU000001', 900001, 1, 1, 20, 'SUN0000000011', 7.0),
               ('DU000002', 900002, 1, 1, 10, 'SUN0000000012', 7.5),
               ('DU000002', 900002, 2, 2, 12, 'SUN0000000012', 7.5),
               ('DU000003', 900003, 3, 4, 6, 'SUN0000000013', 7.5)) AS d (huno, huid, lineno, itemid, qty, tracking, weight) ON true
  JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID AND ol.LINENO = d.lineno
 WHERE o.ORDERNO = 'SO10001'
   AND NOT EXISTS (SELECT 1 FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID);

-- An order of Cobalt in progress whose two boxes are confirmed in the Northgate
-- staging lane, one of them holding a gift set made of mugs and a towel, so the
-- order confirmation has an order to show (SO10002).
INSERT INTO PRODUCTMASTER (PRODUCTID, GROUPNO, DEPARTMENTNO, TYPENO, STYLENO, STYLEDESC, SIZECODE, SIZEDESC, SIZESORT, SKUNO, PACKQTY,
                           COSTPRICE, SELLPRICE, PRODUCTWEIGHT, STORAGETYPEID, CREATEUID) VALUES
    (11, 'KITCH', 'HOM', 'GFT', 'GS700', 'Mug and towel gift set', 'STD', 'Standard', 1, '80030001', 1, 95.00, 249.00, 1.30, 1, 0)
ON CONFLICT DO NOTHING;
INSERT INTO PRODUCTBOMS (PARENTPID, CHILDPID, UNITQTY)
SELECT 11, b.child, b.qty FROM (VALUES (8, 2), (9, 1)) AS b (child, qty)
 WHERE NOT EXISTS (SELECT 1 FROM PRODUCTBOMS x WHERE x.PARENTPID = 11);
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID, ITEMATT1, STATUSID, CREATEUID) VALUES (16, 11, 5, 'A', 1003, 0) ON CONFLICT DO NOTHING;
SELECT pg_temp.sync_sequence('gen_productid', 'productmaster', 'PRODUCTID'), pg_temp.sync_sequence('gen_itemid', 'items', 'ITEMID') \g /dev/null

INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, COURIERID, SERVICELEVELID, DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY,
                         DESTPOSTALCODE, DESTCOUNTRYCODE, DESTREF, DESTREF2, DUEDATE, CREATEUID)
SELECT 3, 'SO10002', 1, 1410, 1, 3, 'ST004', 'Cobalt Home Central', '90 Market Street', 'Northgate', '2001', 'ZA', 'PO-31007', 'CW12',
       date_trunc('day', now()) + interval '1 day', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER WHERE ORDERNO = 'SO10002');

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED)
SELECT o.ORDERID, l.lineno, 5, l.productid, l.qty
  FROM ORDERHEADER o, (VALUES (1, 11, 3), (2, 10, 4)) AS l (lineno, productid, qty)
 WHERE o.ORDERNO = 'SO10002'
   AND NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, DIMENSIONID, HUWEIGHT, STATUSID)
SELECT nextval('gen_huid'), d.huno, 4, 17, 3, d.weight, 1053
  FROM (VALUES ('DU000011', 4.8), ('DU000012', 1.2)) AS d (huno, weight)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, 1320, ol.ORDERLINEID
  FROM (VALUES ('DU000011', 16, 3, 1), ('DU000012', 14, 4, 2)) AS d (huno, itemid, qty, lineno)
  JOIN HUHEADER h ON h.HUNO = d.huno
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO10002'
  JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID AND ol.LINENO = d.lineno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);

-- Shipment SHP/1001 of Sun Couriers carried SO10001 and SO10003 of Acme: its
-- stock adjustments and the archived DUs, for the order shipment note.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, COURIERID, SERVICELEVELID, DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY,
                         DESTPOSTALCODE, DESTCOUNTRYCODE, DESTREF, DUEDATE, DESPATCHDATE, CLOSEDATE, CREATEUID)
SELECT 1, 'SO10003', 1, 1450, 1, 1, 'ST002', 'Acme Harbour Centre', 'Shop 3, Harbour Centre', 'Riverside', '8001', 'ZA', 'PO-88415',
       date_trunc('day', now()), date_trunc('day', now()) + interval '10 hours', date_trunc('day', now()) + interval '11 hours', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER WHERE ORDERNO = 'SO10003');
INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYSD)
SELECT o.ORDERID, 1, 1, 5, 4, 4 FROM ORDERHEADER o
 WHERE o.ORDERNO = 'SO10003' AND NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID);
UPDATE ORDERLINE l SET QTYSD = l.QTYORDERED
  FROM ORDERHEADER o WHERE o.ORDERID = l.ORDERID AND o.ORDERNO = 'SO10001' AND l.QTYSD = 0;
INSERT INTO STOCKDESPATCHED (TRANDATE, TRANUID, ORDERID, ORDERLINEID, BUILDINGID, HUNO, HUID, ITEMID, UNITQTY, TRACKINGNO, WEIGHT, DIMENSIONID)
SELECT o.DESPATCHDATE, 0, o.ORDERID, ol.ORDERLINEID, 1, 'DU000004', 900004, 5, 4, 'SUN0000000014', 3.2, 2
  FROM ORDERHEADER o JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID
 WHERE o.ORDERNO = 'SO10003' AND NOT EXISTS (SELECT 1 FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID);

INSERT INTO SHIPMENTS (SHIPMENTDESC, BINID, COURIERID, SHIPMENTREF, SHIPMENTREF2, SHIPMENTREF3, SHIPPEDDATE, SHIPPEDUID, CREATEUID, STATUSID)
SELECT 'SHP/1001', 15, 1, 'GI-50001', 'IBD-70001', 'INV-90001', date_trunc('day', now()) + interval '12 hours', 0, 0, 1550
 WHERE NOT EXISTS (SELECT 1 FROM SHIPMENTS WHERE SHIPMENTDESC = 'SHP/1001');

INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, BINID, DIMENSIONID, HUWEIGHT, ARCHIVEDATE)
SELECT DISTINCT ON (d.HUID) d.HUID, d.HUNO, 4, 15, d.DIMENSIONID, d.WEIGHT, date_trunc('day', now()) + interval '12 hours'
  FROM STOCKDESPATCHED d JOIN ORDERHEADER o ON o.ORDERID = d.ORDERID AND o.ORDERNO IN ('SO10001', 'SO10003')
 WHERE NOT EXISTS (SELECT 1 FROM HUARCHIVE x WHERE x.HUID = d.HUID)
 ORDER BY d.HUID;
SELECT pg_temp.sync_sequence('gen_huid', 'huarchive', 'HUID') \g /dev/null

INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, REASONID, ITEMID, UNITQTY, BUILDINGID, BINID, HUNO, HUID, ORDERID, ORDERLINEID, SHIPMENTID)
SELECT s.SHIPPEDDATE, 0, 300, d.ITEMID, d.UNITQTY, 1, 15, d.HUNO, d.HUID, d.ORDERID, d.ORDERLINEID, s.SHIPMENTID
  FROM SHIPMENTS s
  JOIN STOCKDESPATCHED d ON true
  JOIN ORDERHEADER o ON o.ORDERID = d.ORDERID AND o.ORDERNO IN ('SO10001', 'SO10003')
 WHERE s.SHIPMENTDESC = 'SHP/1001'
   AND NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS x WHERE x.SHIPMENTID = s.SHIPMENTID);

-- An Acme order in progress with 8 crew neck T-shirts allocated in HU00000012, so the
-- stock transfer has a line it must refuse beside the available stock of Acme and Borealis.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, COURIERID, SERVICELEVELID, DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY,
                         DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, 'SO10004', 1, 1410, 1, 1, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall', 'Johannesburg', '2001', 'ZA',
       date_trunc('day', now()) + interval '2 days', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER WHERE ORDERNO = 'SO10004');
INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYAL)
SELECT o.ORDERID, 1, 1, 1, 8, 8 FROM ORDERHEADER o
 WHERE o.ORDERNO = 'SO10004' AND NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID);
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID)
SELECT nextval('gen_hulineid'), 12, 1, 8, 1100, ol.ORDERLINEID
  FROM ORDERHEADER o JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID AND ol.LINENO = 1
 WHERE o.ORDERNO = 'SO10004'
   AND NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.ORDERLINEID = ol.ORDERLINEID);
\ir desthubs.sql
\ir receivedstock.sql
\ir receiving_hu.sql
\ir productdimoptions.sql
\ir rules.sql
\ir bin_maintenance.sql
\ir pickunits.sql
\ir intake.sql
\ir period_reports.sql
\ir offloads.sql
\ir replenishment.sql
\ir huenquiry.sql
\ir pickfaces.sql
\ir system_settings.sql
\ir containers.sql
\ir item_serials.sql
\ir touch_intake.sql
\ir splitting_station.sql
\ir dashboards.sql
\ir daily_performance.sql
\ir stock_age.sql
\ir stocktake.sql
\ir order_allocation.sql
\ir allocation_types.sql
\ir adjustment_notes.sql
\ir imports.sql
\ir order_options.sql
\ir manual_allocation.sql
\ir order_closing.sql
\ir allocation_type_rules.sql
\ir shipments.sql
\ir chosen_stock.sql
\ir order_processing.sql
\ir order_despatch.sql
\ir create_picking.sql
\ir du_confirm.sql
\ir despatch_assignment.sql
\ir kit_orders.sql
\ir import_log.sql
\ir integration.sql
\ir transfer_instructions.sql
\ir movements.sql
\ir order_trace.sql
\ir sites.sql
\ir orders_enquiry.sql
\ir edit_order.sql
\ir sales_orders.sql
\ir replenishment_requests.sql
\ir kanban_cards.sql
\ir du_confirm_note.sql
\ir shipment_notes.sql
\ir user_performance.sql
\ir receiving_reports.sql
\ir shipment_reports.sql
\ir store_orders.sql
\ir du_counts.sql
\ir bin_reports.sql
\ir exported_files.sql
\ir allocation_history.sql
\ir po_trip_enquiries.sql
\ir stocktake_reports.sql
\ir shipment_building.sql
\ir shipment_destinations.sql
\ir diagnostic_queries.sql
\ir vix_reports.sql

-- Every order of a courier that needs a hub has one, and every order of the Sun
-- Couriers a postal code of their locations: a DU of any demo order can be confirmed.
UPDATE ORDERHEADER o SET DESTHUB = 'NGTHUB'
 WHERE o.DESTHUB IS NULL AND EXISTS (SELECT 1 FROM COURIERS c WHERE c.COURIERID = o.COURIERID AND c.REQUIREDHUB = 1);
UPDATE ORDERHEADER SET DESTPOSTALCODE = '2001' WHERE COURIERID = 1 AND nullif(trim(DESTPOSTALCODE), '') IS NULL;

-- Last: the keys continue above every demo row, as after the install.
DO $$ BEGIN PERFORM pg_temp.demo_sync_keys(); END $$;
\ir ../site/sequences.sql
