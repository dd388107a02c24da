-- Order, allocation-task, despatch and shipment tables with the rules the
-- database keeps on them.

CREATE SEQUENCE IF NOT EXISTS GEN_ORDERID;
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERLINEID;
CREATE SEQUENCE IF NOT EXISTS GEN_SHIPMENTID;
CREATE SEQUENCE IF NOT EXISTS GEN_DUID;
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERPACKSLIP_ID;
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERPACKSLIPLINE_ID;
CREATE SEQUENCE IF NOT EXISTS GEN_HULINEJOBHISTORYID;

CREATE TABLE IF NOT EXISTS ORDERHEADER (
    ORDERID              integer NOT NULL,
    CLIENTID             integer,
    ORDERNO              varchar(30) NOT NULL,
    ORDERTYPEID          integer,
    ORDERSOURCE          varchar(30),
    SALESORDERID         integer,
    SALESORG             varchar(20),
    PARENTORDERID        integer,
    KITORDERLINEID       integer,
    LOGFILEID            integer,
    INPUTLINE            varchar(400),
    CREATEDATE           timestamp DEFAULT now(),
    CREATEUID            integer,
    DUEDATE              timestamp,
    SHIPFROMDATE         timestamp,
    CONFIRMFROMDATE      timestamp,
    STARTDATE            timestamp,
    WIPDATE              timestamp,
    FIRSTPACKTIME        timestamp,
    CLOSEDATE            timestamp,
    CLOSEUID             integer,
    CLOSEREASON          varchar(255),
    DESPATCHDATE         timestamp,
    DESPATCHUID          integer,
    SEALUID              integer,
    SEALSTART            timestamp,
    STATUSID             integer,
    MODEID               integer,
    ALLOCATIONRESULT     varchar(500),
    PRIORITY             integer,
    SEQUENCENO           integer,
    DESTNO               varchar(20),
    DESTNAME1            varchar(100),
    DESTNAME2            varchar(100),
    DESTADDRESS1         varchar(70),
    DESTADDRESS2         varchar(40),
    DESTADDRESS3         varchar(70),
    DESTADDRESS4         varchar(70),
    DESTCITY             varchar(50),
    DESTTOWNCODE         varchar(10),
    DESTPOSTALCODE       varchar(20),
    DESTCOUNTRYCODE      varchar(10),
    DESTHUB              varchar(10),
    DESTCONTACT          varchar(100),
    DESTTELEPHONE        varchar(30),
    DESTREF              varchar(30),
    DESTREF2             varchar(30),
    XDP                  varchar(30),
    COURIERID            integer,
    COURIERREF           varchar(30),
    SERVICELEVELID       integer,
    CHECKMETHODID        integer,
    REQUIREWEIGHTANDDIMS smallint DEFAULT 1 NOT NULL,
    VAS                  smallint,
    VASTEXT              varchar(2048),
    SUBPACK              smallint DEFAULT 0 NOT NULL,
    SUBPACKVERSION       integer,
    AUTOCREATEPACKING    smallint,
    PTLINTEGRATED        smallint,
    UNPACKBINID          integer,
    TARGETAREAID         integer,
    VOLUMECONSOLIDATION  smallint,
    PROCESSAREANO        varchar(30),
    LASTPACKBINID        integer,
    LASTWAVEORDERID      integer,
    PRINTDESPATCHNOTE    smallint,
    PRINTCONSIGNMENTNOTE smallint,
    DESPNOTEPRNSTATUS    smallint,
    INVOICEPRINTED       smallint,
    EXPORTTRIGGER        varchar(10),
    EXPORTID             integer DEFAULT 0,
    EXPORTID_PP          integer DEFAULT 0,
    EXPORTID_START       integer DEFAULT 0,
    EXPORTID_AMT         integer DEFAULT 0,
    NOTE1                varchar(255),
    NOTE2                varchar(255),
    REFERENCE1           varchar(30),
    REFERENCE2           varchar(30),
    REFERENCE3           varchar(30),
    CAMPAIGNNO           varchar(20),
    CAMPAIGNDESC         varchar(50),
    CONSTRAINT PK_ORDERHEADER PRIMARY KEY (ORDERID)
);
CREATE INDEX IF NOT EXISTS IX_ORDERHEADER_1 ON ORDERHEADER (CREATEDATE);
CREATE INDEX IF NOT EXISTS IX_ORDERHEADER_2 ON ORDERHEADER (ORDERNO);
CREATE INDEX IF NOT EXISTS IX_ORDERHEADER_3 ON ORDERHEADER (STATUSID);
CREATE INDEX IF NOT EXISTS IX_ORDERHEADER_4 ON ORDERHEADER (CLIENTID);
CREATE INDEX IF NOT EXISTS IX_ORDERHEADER_5 ON ORDERHEADER (SALESORDERID);
-- Only a row that leaves one of them out needs the fill (it reads the whole wide row).
CREATE OR REPLACE TRIGGER ORDERHEADER_BI BEFORE INSERT ON ORDERHEADER FOR EACH ROW
    WHEN (NEW.ORDERID IS NULL OR NEW.CREATEDATE IS NULL OR NEW.EXPORTTRIGGER IS NULL)
    EXECUTE FUNCTION fill_row_defaults('ORDERID', 'GEN_ORDERID', 'CREATEDATE', 'now', 'EXPORTTRIGGER', 'DESPATCH');

-- The first move from new to work in progress is the start of work to report.
CREATE OR REPLACE FUNCTION ORDERHEADER_WIPSTART() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF OLD.STATUSID = 1400 AND NEW.STATUSID = 1410 THEN
        NEW.WIPDATE := now();
        NEW.EXPORTID_START := -1;
    END IF;
    RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER ORDERHEADER_BU1 BEFORE UPDATE ON ORDERHEADER FOR EACH ROW
    EXECUTE FUNCTION ORDERHEADER_WIPSTART();

CREATE TABLE IF NOT EXISTS ORDERLINE (
    ORDERLINEID          integer NOT NULL,
    ORDERID              integer NOT NULL,
    LINENO               integer,
    PARENTORDERLINEID    integer,
    CUSTOMERID           integer,
    PRODUCTID            integer,
    ITEMATT1             varchar(40),
    ITEMATT2             varchar(40),
    ITEMATT3             varchar(40),
    ITEMATT4             varchar(40),
    ITEMATT5             varchar(40),
    ITEMATT1ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT2ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT3ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT4ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT5ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATTVALUE1        numeric,
    ITEMATTVALUE2        numeric,
    ITEMATTVALUE3        numeric,
    ITEMATTVALUE1ENABLED smallint DEFAULT 0 NOT NULL,
    ITEMATTVALUE2ENABLED smallint DEFAULT 0 NOT NULL,
    ITEMATTVALUE3ENABLED smallint DEFAULT 0 NOT NULL,
    QTYORDERED           integer DEFAULT 0 NOT NULL,
    QTYNW                integer DEFAULT 0 NOT NULL,
    QTYAL                integer DEFAULT 0 NOT NULL,
    QTYPR                integer DEFAULT 0 NOT NULL,
    QTYPI                integer DEFAULT 0 NOT NULL,
    QTYPA                integer DEFAULT 0 NOT NULL,
    QTYPD                integer DEFAULT 0 NOT NULL,
    QTYCK                integer DEFAULT 0 NOT NULL,
    QTYCG                integer DEFAULT 0 NOT NULL,
    QTYCD                integer DEFAULT 0 NOT NULL,
    QTYDP                integer DEFAULT 0 NOT NULL,
    QTYSL                integer DEFAULT 0 NOT NULL,
    QTYCN                integer DEFAULT 0 NOT NULL,
    QTYIN                integer DEFAULT 0 NOT NULL,
    QTYSD                integer DEFAULT 0 NOT NULL,
    QTYCA                integer DEFAULT 0 NOT NULL,
    QTYCM                integer DEFAULT 0 NOT NULL,
    QTYRB                integer DEFAULT 0 NOT NULL,
    TASKID               integer,
    ALLOCTIMEOUT         timestamp,
    LASTTASKID           integer,
    TASKQTYAL            integer,
    TASKQTYPR            integer,
    TASKQTYPD            integer,
    TASKFULLHU           integer,
    TASKFULLQTY          integer,
    TASKALLOCVALUE       numeric,
    REF1                 varchar(30),
    REF2                 varchar(30),
    VASTEXT              varchar(2048),
    INPUTLINE            varchar(500),
    CREATEDATE           timestamp DEFAULT now(),
    CREATEUID            integer,
    STATUSID             integer,
    CONSTRAINT PK_ORDERLINE PRIMARY KEY (ORDERLINEID)
);
-- Only the lines of a task: a new line has none.
SELECT pg_temp.drop_full_index('IX_ORDERLINE_2');
CREATE INDEX IF NOT EXISTS IX_ORDERLINE_2 ON ORDERLINE (TASKID) WHERE TASKID IS NOT NULL;
CREATE INDEX IF NOT EXISTS IX_ORDERLINE_3 ON ORDERLINE (PRODUCTID);
CREATE OR REPLACE TRIGGER ORDERLINE_BI BEFORE INSERT ON ORDERLINE FOR EACH ROW
    WHEN (NEW.ORDERLINEID IS NULL OR NEW.CREATEDATE IS NULL)
    EXECUTE FUNCTION fill_row_defaults('ORDERLINEID', 'GEN_ORDERLINEID', 'CREATEDATE', 'now');

-- The order's first packed unit is its first pack time.
CREATE OR REPLACE FUNCTION ORDERLINE_FIRSTPACK() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.QTYPD > 0 AND OLD.QTYPD <= 0 THEN
        UPDATE ORDERHEADER SET FIRSTPACKTIME = now() WHERE ORDERID = NEW.ORDERID AND FIRSTPACKTIME IS NULL;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER ORDERLINE_AU1 AFTER UPDATE OF QTYPD ON ORDERLINE FOR EACH ROW
    EXECUTE FUNCTION ORDERLINE_FIRSTPACK();

CREATE TABLE IF NOT EXISTS TASKS (
    TASKID           integer NOT NULL,
    TASKTYPEID       integer,
    ALLOCATETYPEID   integer NOT NULL,
    TARGETAREAIDLIST varchar(1000),
    TARGETAREANOLIST varchar(1000),
    EXPEDITEFULLHUS  integer DEFAULT 0 NOT NULL,
    EXPEDITEAREAID   integer,
    NOTE1            varchar(30),
    CREATEDATE       timestamp DEFAULT now(),
    CREATEUID        integer,
    STATUSID         integer,
    COMPLETEDATE     timestamp,
    LASTERROR        text,
    TOTALORDERED     integer,
    TOTALALLOCATED   integer,
    TOTALPICKREADY   integer,
    TOTALPACKED      integer,
    FULLORDERS       integer,
    SHORTORDERS      integer,
    CONSTRAINT PK_TASKS PRIMARY KEY (TASKID)
);

CREATE TABLE IF NOT EXISTS ALLOCATETYPES_TARGETAREAS (
    ALLOCATETYPEID integer NOT NULL,
    AREAID         integer NOT NULL,
    CONSTRAINT PK_ALLOCATETYPES_TARGETAREAS PRIMARY KEY (ALLOCATETYPEID, AREAID)
);

-- Source areas of an allocation type; those of type 12 are the replenishment
-- fill's default sources.
CREATE TABLE IF NOT EXISTS ALLOCATETYPES_SOURCEAREAS (
    ALLOCATETYPEID integer NOT NULL,
    AREAID         integer NOT NULL,
    CONSTRAINT PK_ALLOCATETYPES_SOURCEAREAS PRIMARY KEY (ALLOCATETYPEID, AREAID)
);

CREATE TABLE IF NOT EXISTS CHECKINGMETHODS (
    CHECKMETHODID   integer NOT NULL,
    CHECKMETHODDESC varchar(20) NOT NULL,
    CONSTRAINT PK_CHECKINGMETHODS PRIMARY KEY (CHECKMETHODID)
);

CREATE TABLE IF NOT EXISTS SHIPMENTS (
    SHIPMENTID          integer NOT NULL,
    SHIPMENTDESC        varchar(50),
    BINID               integer,
    COURIERID           integer,
    SHIPMENTREF         varchar(50),
    SHIPPEDDATE         timestamp,
    SHIPPEDUID          integer,
    CREATEDATE          timestamp DEFAULT now(),
    CREATEUID           integer,
    STATUSID            integer,
    EXPORTID            integer DEFAULT 0,
    EXPORTID_XDOCK      integer DEFAULT 0,
    EXPORTID_AMT        integer DEFAULT 0,
    EXPORTID_ORD        integer DEFAULT 0,
    EXPORTID_PP         integer DEFAULT 0,
    ISXDOCK             smallint DEFAULT 0,
    XDOCKLOCATIONID     integer DEFAULT 0,
    SHIPBYDEST          smallint DEFAULT 0,
    SHIPMENTREF2        varchar(50),
    SHIPMENTREF3        varchar(50),
    LASTERROR           text,
    COMPLETEMACHINENAME varchar(256),
    TMPCLIENTID         integer,
    CONSTRAINT PK_SHIPMENTS PRIMARY KEY (SHIPMENTID)
);
CREATE INDEX IF NOT EXISTS IX_SHIPMENTS_1 ON SHIPMENTS (EXPORTID);
CREATE INDEX IF NOT EXISTS IX_SHIPMENTS_2 ON SHIPMENTS (SHIPMENTDESC);
CREATE INDEX IF NOT EXISTS IX_SHIPMENTS_3 ON SHIPMENTS (EXPORTID_PP);
CREATE OR REPLACE TRIGGER SHIPMENTS_BI BEFORE INSERT ON SHIPMENTS FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('SHIPMENTID', 'GEN_SHIPMENTID', 'CREATEDATE', 'now', 'EXPORTID', '0');

-- Shipped stock keeps its shipment.
CREATE OR REPLACE FUNCTION SHIPMENTS_KEEPSHIPPED() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF EXISTS (SELECT 1 FROM STOCKADJUSTMENTS s WHERE s.SHIPMENTID = OLD.SHIPMENTID AND s.REASONID = 300) THEN
        RAISE EXCEPTION 'Cannot delete shipment - adjustment transactions found.';
    END IF;
    RETURN OLD;
END $$;
CREATE OR REPLACE TRIGGER SHIPMENTS_BD0 BEFORE DELETE ON SHIPMENTS FOR EACH ROW
    EXECUTE FUNCTION SHIPMENTS_KEEPSHIPPED();

CREATE TABLE IF NOT EXISTS DUHEADER (
    DUID        integer NOT NULL,
    DUNO        varchar(30),
    DIMENSIONID integer,
    BINID       integer,
    CREATEUID   integer,
    CONSTRAINT PK_DUHEADER PRIMARY KEY (DUID)
);
CREATE INDEX IF NOT EXISTS IX_DUHEADER_1 ON DUHEADER (DIMENSIONID);

-- One row per despatched HU line.
CREATE TABLE IF NOT EXISTS STOCKDESPATCHED (
    TRANID      integer NOT NULL,
    TRANDATE    timestamp NOT NULL,
    TRANUID     integer,
    ORDERID     integer,
    ORDERLINEID integer,
    BUILDINGID  integer,
    AREAID      integer,
    BINID       integer,
    HUNO        varchar(30),
    HUID        integer,
    ITEMID      integer,
    UNITQTY     integer,
    TRACKINGNO  varchar(100),
    TRANGROUPID integer,
    WEIGHT      double precision,
    DIMENSIONID integer,
    CONSTRAINT PK_STOCKDESPATCHED PRIMARY KEY (TRANID)
);
CREATE INDEX IF NOT EXISTS IX_STOCKDESPATCHED_1 ON STOCKDESPATCHED (ORDERID);
CREATE INDEX IF NOT EXISTS IX_STOCKDESPATCHED_2 ON STOCKDESPATCHED (HUID);
CREATE INDEX IF NOT EXISTS IX_STOCKDESPATCHED_3 ON STOCKDESPATCHED (TRANDATE);
CREATE OR REPLACE TRIGGER STOCKDESPATCHED_BI BEFORE INSERT ON STOCKDESPATCHED FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('TRANID', 'GEN_TRANID', 'TRANDATE', 'now');

CREATE TABLE IF NOT EXISTS ORDERPACKSLIP (
    PACKSLIPID integer NOT NULL,
    ORDERID    integer NOT NULL,
    PACKSLIPNO varchar(100) NOT NULL,
    TOBRANCHNO varchar(100),
    CARTONQTY  integer NOT NULL,
    DUNO       varchar(100),
    HUID       integer,
    LINKDATE   timestamp,
    CONSTRAINT ORDERPACKSLIP_PK PRIMARY KEY (PACKSLIPID)
);
CREATE OR REPLACE TRIGGER ORDERPACKSLIP_BI BEFORE INSERT ON ORDERPACKSLIP FOR EACH ROW
    EXECUTE FUNCTION draw_then_pass_key('PACKSLIPID', 'GEN_ORDERPACKSLIP_ID');

CREATE TABLE IF NOT EXISTS ORDERPACKSLIPLINE (
    PACKSLIPID     integer NOT NULL,
    PACKSLIPLINEID integer NOT NULL,
    PRODUCTID      integer NOT NULL,
    ITEMATT1       varchar(100),
    UNITQTY        integer NOT NULL,
    CUSTOMERID     integer NOT NULL,
    ORDERLINEID    integer NOT NULL,
    CONSTRAINT PK_ORDERPACKSLIPLINE_1 PRIMARY KEY (PACKSLIPLINEID)
);
CREATE OR REPLACE TRIGGER ORDERPACKSLIPLINE_BI BEFORE INSERT ON ORDERPACKSLIPLINE FOR EACH ROW
    EXECUTE FUNCTION draw_then_pass_key('PACKSLIPLINEID', 'GEN_ORDERPACKSLIPLINE_ID');

-- Written by the database when a pick job of an order line's stock changes.
CREATE TABLE IF NOT EXISTS HULINEJOBHISTORY (
    HULINEJOBHISTORYID integer NOT NULL,
    HULINEID           integer NOT NULL,
    ORDERID            integer NOT NULL,
    ORDERLINEID        integer,
    TRANDATE           timestamp NOT NULL,
    TRANUID            integer,
    JOBUID             integer,
    JOBPRIORITY        integer,
    JOBMETHOD          varchar(3),
    HUID               integer,
    CONSTRAINT PK_HULINEJOBHISTORYID PRIMARY KEY (HULINEJOBHISTORYID)
);
CREATE INDEX IF NOT EXISTS IX_HULINEJOBHISTORY_1 ON HULINEJOBHISTORY (HULINEID);
CREATE INDEX IF NOT EXISTS IX_HULINEJOBHISTORY_2 ON HULINEJOBHISTORY (ORDERID);
CREATE OR REPLACE TRIGGER HULINEJOBHISTORY_BI BEFORE INSERT ON HULINEJOBHISTORY FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('HULINEJOBHISTORYID', 'GEN_HULINEJOBHISTORYID', 'TRANDATE', 'now');

-- Order records beyond the header, lines and tasks: the server run's per-order
-- and per-line results, the cancellation journal, sales orders, sub-packs,
-- import detail and attachments.
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERSEQUENCE;
CREATE SEQUENCE IF NOT EXISTS GEN_SALESORDERID;
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERPTLSEQUENCE;
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERLINESUBID;
CREATE SEQUENCE IF NOT EXISTS GEN_ORDERATTACHMENTID;
-- Kit imports number each kit's work pack from it; the orders keep it beside their log file.
CREATE SEQUENCE IF NOT EXISTS GEN_WORKPACKID MINVALUE 0 START 0;
ALTER TABLE ORDERHEADER ADD COLUMN IF NOT EXISTS WORKPACKNO integer;

CREATE TABLE IF NOT EXISTS TASKS_SUMMARY (
    TASKID              integer NOT NULL,
    ORDERID             integer NOT NULL,
    ORDERALLOCATED      integer,
    ORDERPICKREADY      integer,
    ORDERPACKED         integer,
    ORDERFULLHU         integer,
    ORDERFULLQTY        integer,
    ORDERALLOCATEDVALUE numeric,
    STATUSID            integer,
    COMPLETEDATE        timestamp,
    CONSTRAINT PK_TASKS_SUMMARY PRIMARY KEY (TASKID, ORDERID)
);

CREATE TABLE IF NOT EXISTS TASKS_SUMMARYLINE (
    TASKID                  integer NOT NULL,
    ORDERLINEID             integer NOT NULL,
    ORDERLINEALLOCATED      integer,
    ORDERLINEPICKREADY      integer,
    ORDERLINEPACKED         integer,
    ORDERLINEFULLHU         integer,
    ORDERLINEFULLQTY        integer,
    ORDERLINEALLOCATEDVALUE numeric,
    STATUSID                integer,
    COMPLETEDATE            timestamp,
    CONSTRAINT PK_TASKS_SUMMARYLINE PRIMARY KEY (TASKID, ORDERLINEID)
);

-- One row per HU line released from an order by its cancellation.
CREATE TABLE IF NOT EXISTS STOCKCANCELLED (
    TRANID      integer NOT NULL,
    TRANDATE    timestamp NOT NULL,
    TRANUID     integer NOT NULL,
    ORDERID     integer NOT NULL,
    ORDERLINEID integer NOT NULL,
    BUILDINGID  integer NOT NULL,
    AREAID      integer NOT NULL,
    BINID       integer NOT NULL,
    HUNO        varchar(30) NOT NULL,
    HUID        integer NOT NULL,
    ITEMID      integer NOT NULL,
    UNITQTY     integer NOT NULL,
    STATUSID    integer NOT NULL,
    TASKID      integer,
    EXPORTID    integer NOT NULL,
    CONSTRAINT PK_STOCKCANCELLED PRIMARY KEY (TRANID)
);
CREATE INDEX IF NOT EXISTS IX_STOCKCANCELLED_1 ON STOCKCANCELLED (EXPORTID);
CREATE INDEX IF NOT EXISTS IX_STOCKCANCELLED_2 ON STOCKCANCELLED (ORDERID);
CREATE INDEX IF NOT EXISTS IX_STOCKCANCELLED_3 ON STOCKCANCELLED (TRANDATE);
CREATE OR REPLACE TRIGGER STOCKCANCELLED_BI BEFORE INSERT ON STOCKCANCELLED FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('TRANID', 'GEN_TRANID', 'TRANDATE', 'now', 'EXPORTID', '0');

-- 1460 open, 1470 closed.
CREATE TABLE IF NOT EXISTS SALESORDERS (
    SALESORDERID    integer NOT NULL,
    SALESORDERNO    varchar(50) NOT NULL,
    CLIENTID        integer NOT NULL,
    STATUSID        integer,
    DESTNO          varchar(10),
    DESTNAME1       varchar(50),
    DESTNAME2       varchar(50),
    DESTADDRESS1    varchar(70),
    DESTADDRESS2    varchar(70),
    DESTCITY        varchar(50),
    DESTPOSTALCODE  varchar(20),
    DESTCOUNTRYCODE varchar(10),
    DESTCONTACT     varchar(100),
    DESTTELEPHONE   varchar(30),
    CREATEDATE      timestamp NOT NULL,
    CREATEUID       integer NOT NULL,
    CONSTRAINT PK_SALESORDERS PRIMARY KEY (SALESORDERID)
);
CREATE UNIQUE INDEX IF NOT EXISTS IX_SALESORDERS_1 ON SALESORDERS (SALESORDERNO);
CREATE OR REPLACE TRIGGER SALESORDERS_BI BEFORE INSERT ON SALESORDERS FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('SALESORDERID', 'GEN_SALESORDERID', 'CREATEDATE', 'now');

CREATE TABLE IF NOT EXISTS ORDERHEADERSUB (
    ORDERID        integer NOT NULL,
    SUBPACKVERSION integer NOT NULL,
    FILENAME       varchar(255) NOT NULL,
    IMPORTDATE     timestamp NOT NULL,
    ACTIVATEUID    integer,
    ACTIVATEDATE   timestamp,
    CONSTRAINT PK_ORDERHEADERSUB PRIMARY KEY (ORDERID, SUBPACKVERSION)
);

CREATE TABLE IF NOT EXISTS ORDERLINESUB (
    ORDERLINESUBID integer NOT NULL,
    ORDERLINEID    integer NOT NULL,
    SUBPACKVERSION integer NOT NULL,
    DESTLOCATIONID integer NOT NULL,
    QTYORDERED     integer NOT NULL,
    QTYPACKED      integer DEFAULT 0 NOT NULL,
    LASTPACKDATE   timestamp,
    CONSTRAINT PK_ORDERLINESUB PRIMARY KEY (ORDERLINESUBID)
);
CREATE INDEX IF NOT EXISTS IX_ORDERLINESUB_1 ON ORDERLINESUB (ORDERLINEID, SUBPACKVERSION);
CREATE OR REPLACE TRIGGER ORDERLINESUB_BI BEFORE INSERT ON ORDERLINESUB FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('ORDERLINESUBID', 'GEN_ORDERLINESUBID');

-- The import lines that built an order line.
CREATE TABLE IF NOT EXISTS ORDERLINEDETAIL (
    ORDERLINEID integer NOT NULL,
    LINENO      integer,
    QTYORDERED  integer,
    INPUTLINE   varchar(500),
    CREATEDATE  timestamp DEFAULT now(),
    CREATEUID   integer
);
CREATE INDEX IF NOT EXISTS IX_ORDERLINEDETAIL_1 ON ORDERLINEDETAIL (ORDERLINEID);

-- Read only by the outside print service.
CREATE TABLE IF NOT EXISTS ORDERATTACHMENTS (
    ATTACHMENTID integer NOT NULL,
    ORDERID      integer NOT NULL,
    CREATEDATE   timestamp,
    ATTACHMENT   bytea,
    CONSTRAINT PK_ORDERATTACHMENTS PRIMARY KEY (ATTACHMENTID)
);
CREATE INDEX IF NOT EXISTS IX_ORDERATTACHMENTS_1 ON ORDERATTACHMENTS (ORDERID, CREATEDATE);
CREATE OR REPLACE TRIGGER ORDERATTACHMENTS_BI BEFORE INSERT ON ORDERATTACHMENTS FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('ATTACHMENTID', 'GEN_ORDERATTACHMENTID', 'CREATEDATE', 'now');

DO $$
BEGIN
    PERFORM pg_temp.add_fk('stockcancelled', 'FK_STOCKCANCELLED_1', 'ORDERLINEID', 'orderline', 'ORDERLINEID');
    PERFORM pg_temp.add_fk('orderheadersub', 'FK_ORDERHEADERSUB_1', 'ORDERID', 'orderheader', 'ORDERID');
    PERFORM pg_temp.add_fk('orderlinesub', 'FK_ORDERLINESUB_1', 'ORDERLINEID', 'orderline', 'ORDERLINEID');
    PERFORM pg_temp.add_fk('orderattachments', 'FK_ORDERATTACHMENTS_1', 'ORDERID', 'orderheader', 'ORDERID');
END $$;

-- What the allocation's stock search reads: a product's available lines, the
-- items of a product and customer, an HU's route and the bins of the source
-- areas.
CREATE INDEX IF NOT EXISTS IX_HULINE_ALLOC ON HULINE (ITEMID, STATUSID);
CREATE INDEX IF NOT EXISTS IX_ITEMS_ALLOC ON ITEMS (PRODUCTID, CUSTOMERID);
CREATE INDEX IF NOT EXISTS IX_HUHEADER_ROUTE ON HUHEADER (ROUTEID);
CREATE INDEX IF NOT EXISTS IX_BINS_AREA ON BINS (AREAID);

-- Allocation types: the rules an allocation run follows, kept by the types
-- editor. Area lists are held twice, as comma lists (read by the run) and as
-- rows of the child tables (read by the editor and the area pickers).
CREATE SEQUENCE IF NOT EXISTS GEN_ALLOCATETYPEID;

CREATE TABLE IF NOT EXISTS ALLOCATETYPES (
    ALLOCATETYPEID             integer NOT NULL,
    ALLOCATETYPEDESC           varchar(50),
    ACTIVEIND                  smallint DEFAULT 1,
    USEAUTOALLOC               smallint DEFAULT 0 NOT NULL,
    CREATEUID                  integer,
    FULLHUFIRST                smallint DEFAULT 0 NOT NULL,
    FULLHUSOURCEAREAIDLIST     varchar(50),
    FULLHUSOURCEAREANOLIST     varchar(50),
    PACKFULLHUS                smallint DEFAULT 0 NOT NULL,
    SOURCEHUTYPESTORAGE        smallint DEFAULT 0,
    SOURCEHUTYPEPICK           smallint DEFAULT 0,
    SOURCEHUTYPEIDLIST         varchar(100),
    SOURCEHUTYPENOLIST         varchar(100),
    SOURCEAREAIDLIST           varchar(1000),
    SOURCEAREANOLIST           varchar(1000),
    USEMIXEDHUS                smallint DEFAULT 0 NOT NULL,
    USESCALING                 smallint DEFAULT 0 NOT NULL,
    ISUNPACK                   smallint DEFAULT 0 NOT NULL,
    ALLOWOVERALLOCATE          smallint DEFAULT 0 NOT NULL,
    USEAUTOCREATEPACKING       smallint DEFAULT 0,
    IGNORECUSTOMER             smallint DEFAULT 0,
    EXPIRYFIELD                varchar(10),
    WITHINEXPIRY               smallint,
    USEITEMATTVALUE            smallint DEFAULT 0,
    USEITEMATTVALUEX           varchar(20),
    ITEMATTVALUEOVERALLOCATE   smallint DEFAULT 0,
    PTLINTEGRATION             smallint DEFAULT 0,
    PTLPIGEONHOLECOUNT         integer,
    PTLPIGEONHOLEDIM           integer,
    PTLAUTOSEQUENCE            smallint DEFAULT 0,
    PTLSEQUENCEBYORDER         smallint DEFAULT 0,
    PTLORDERSPERSEQUENCE       integer,
    PTLORDERBYORDERPRODDEPT    smallint DEFAULT 0,
    PTLSEQUENCESORTBYPRTYPE    smallint DEFAULT 0,
    PTLPOSTROUTE               smallint DEFAULT 0,
    PTLPOSTROUTEVALIDATE       smallint DEFAULT 0,
    POSTPTLTARGETAREAIDLIST    varchar(1000),
    POSTPTLTARGETAREANOLIST    varchar(1000),
    PTLPOSTPACKEDAREAID        integer,
    EXPEDITEFULLHUS            smallint DEFAULT 0 NOT NULL,
    EXPEDITEAREAID             integer,
    STAGEBEFOREPACKING         smallint DEFAULT 0,
    STAGINGAREAID              integer,
    NOTARGETROUTE              smallint DEFAULT 0 NOT NULL,
    TARGETAREAONLY             smallint DEFAULT 0,
    TARGETDEDICATEDPU          smallint DEFAULT 0,
    TARGETDEDICATEDBIN         smallint DEFAULT 0,
    TARGETOPENBIN              smallint DEFAULT 0,
    TARGETAREAIDLIST           varchar(1000),
    TARGETAREANOLIST           varchar(1000),
    WITHDRAWALTARGETAREAIDLIST varchar(1000) DEFAULT '1000',
    WITHDRAWALTARGETAREANOLIST varchar(1000) DEFAULT '1000',
    CONSTRAINT PK_ALLOCATETYPES PRIMARY KEY (ALLOCATETYPEID)
);
CREATE OR REPLACE TRIGGER ALLOCATETYPES_BI BEFORE INSERT ON ALLOCATETYPES FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('ALLOCATETYPEID', 'GEN_ALLOCATETYPEID');

CREATE TABLE IF NOT EXISTS ALLOCATETYPES_FULLHUSOURCEAREAS (
    ALLOCATETYPEID integer NOT NULL,
    AREAID         integer NOT NULL,
    CONSTRAINT PK_ALLOCATETYPES_FULLHUS PRIMARY KEY (ALLOCATETYPEID, AREAID)
);
CREATE TABLE IF NOT EXISTS ALLOCATETYPES_WDTARGETAREAS (
    ALLOCATETYPEID integer NOT NULL,
    AREAID         integer NOT NULL,
    CONSTRAINT PK_ALLOCATETYPES_WDTARGETAREAS PRIMARY KEY (ALLOCATETYPEID, AREAID)
);
CREATE TABLE IF NOT EXISTS ALLOCATETYPES_POSTPTLAREAS (
    ALLOCATETYPEID integer NOT NULL,
    AREAID         integer NOT NULL,
    CONSTRAINT PK_ALLOCATETYPES_POSTPTLAREAS PRIMARY KEY (ALLOCATETYPEID, AREAID)
);

-- The stock order of a type: one row per sort parameter, SORTINDEX 1 first.
CREATE TABLE IF NOT EXISTS ALLOCATETYPES_INVORDER (
    ALLOCATETYPEID integer NOT NULL,
    SORTINDEX      integer NOT NULL,
    PARAMETERNAME  varchar(50) NOT NULL,
    PARAMETERVALUE varchar(50),
    ACTIVEIND      smallint DEFAULT 1 NOT NULL,
    CONSTRAINT PK_ALLOCATETYPES_INVORDER PRIMARY KEY (ALLOCATETYPEID, SORTINDEX)
);

CREATE SEQUENCE IF NOT EXISTS GEN_DEPTRULEID;
CREATE TABLE IF NOT EXISTS ALLOCATETYPES_DEPTRULES (
    DEPTRULEID     integer NOT NULL,
    ALLOCATETYPEID integer NOT NULL,
    DEPARTMENTNO   varchar(20),
    AREAID         integer,
    RULENO         integer,
    FROMQTY        integer DEFAULT 0,
    TOQTY          integer DEFAULT 0,
    TOOPENBIN      smallint DEFAULT 0,
    CONSTRAINT PK_ALLOCATETYPES_DEPTRULES PRIMARY KEY (DEPTRULEID)
);
CREATE INDEX IF NOT EXISTS IX_ALLOCATETYPES_DEPTRULES_1 ON ALLOCATETYPES_DEPTRULES (ALLOCATETYPEID, RULENO);
CREATE OR REPLACE TRIGGER ALLOCATETYPES_DEPTRULES_BI BEFORE INSERT ON ALLOCATETYPES_DEPTRULES FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('DEPTRULEID', 'GEN_DEPTRULEID');

-- Kept for the outside allocation rules; the client reads none of it.
CREATE SEQUENCE IF NOT EXISTS GEN_ALLOCATIONRULEID;
CREATE TABLE IF NOT EXISTS ALLOCATIONRULES (
    ALLOCATIONRULEID integer NOT NULL,
    ALLOCATETYPEID   integer,
    CONSTRAINT PK_ALLOCATIONRULES PRIMARY KEY (ALLOCATIONRULEID)
);
CREATE OR REPLACE TRIGGER ALLOCATIONRULES_BI BEFORE INSERT ON ALLOCATIONRULES FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('ALLOCATIONRULEID', 'GEN_ALLOCATIONRULEID');

-- Type 12 names the replenishment fill's default source areas; it is never
-- offered for allocation. Area rows of a type the table does not hold (from
-- before the table) get an inactive type of their own, so the keys below hold.
INSERT INTO ALLOCATETYPES (ALLOCATETYPEID, ALLOCATETYPEDESC, ACTIVEIND, CREATEUID)
VALUES (12, 'Replenishment sources', 0, 0) ON CONFLICT DO NOTHING;
INSERT INTO ALLOCATETYPES (ALLOCATETYPEID, ALLOCATETYPEDESC, ACTIVEIND, CREATEUID)
SELECT DISTINCT c.ALLOCATETYPEID, 'Allocation type ' || c.ALLOCATETYPEID, 0, 0
  FROM (SELECT ALLOCATETYPEID FROM ALLOCATETYPES_SOURCEAREAS
        UNION SELECT ALLOCATETYPEID FROM ALLOCATETYPES_TARGETAREAS) c
 WHERE NOT EXISTS (SELECT 1 FROM ALLOCATETYPES t WHERE t.ALLOCATETYPEID = c.ALLOCATETYPEID);
SELECT pg_temp.sync_sequence('gen_allocatetypeid', 'allocatetypes', 'ALLOCATETYPEID') \g /dev/null

DO $$
BEGIN
    PERFORM pg_temp.add_fk('allocatetypes_fullhusourceareas', 'FK_ALLOCATETYPES_FULLHUSOURCEAREAS_1', 'ALLOCATETYPEID', 'allocatetypes',
                           'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_fullhusourceareas', 'FK_ALLOCATETYPES_FULLHUSOURCEAREAS_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('allocatetypes_sourceareas', 'FK_ALLOCATETYPES_SOURCEAREAS_1', 'ALLOCATETYPEID', 'allocatetypes',
                           'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_sourceareas', 'FK_ALLOCATETYPES_SOURCEAREAS_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('allocatetypes_targetareas', 'FK_ALLOCATETYPES_TARGETAREAS_1', 'ALLOCATETYPEID', 'allocatetypes',
                           'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_targetareas', 'FK_ALLOCATETYPES_TARGETAREAS_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('allocatetypes_wdtargetareas', 'FK_ALLOCATETYPES_WDTARGETAREAS_1', 'ALLOCATETYPEID', 'allocatetypes',
                           'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_wdtargetareas', 'FK_ALLOCATETYPES_WDTARGETAREAS_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('allocatetypes_postptlareas', 'FK_ALLOCATETYPES_POSTPTLAREAS_1', 'ALLOCATETYPEID', 'allocatetypes',
                           'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_postptlareas', 'FK_ALLOCATETYPES_POSTPTLAREAS_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('allocatetypes_invorder', 'FK_ALLOCATETYPES_INVORDER_1', 'ALLOCATETYPEID',
                           'allocatetypes', 'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_deptrules', 'FK_ALLOCATETYPES_DEPTRULES_1', 'ALLOCATETYPEID',
                           'allocatetypes', 'ALLOCATETYPEID');
    PERFORM pg_temp.add_fk('allocatetypes_deptrules', 'FK_ALLOCATETYPES_DEPTRULES_2', 'AREAID', 'areas', 'AREAID');
    PERFORM pg_temp.add_fk('allocationrules', 'FK_ALLOCATIONRULES_1', 'ALLOCATETYPEID', 'allocatetypes',
                           'ALLOCATETYPEID');
END $$;

-- Lines of an order captured by hand, one set per capture session, until saved or cancelled.
CREATE SEQUENCE IF NOT EXISTS GEN_TMPORDERLINEID;
CREATE TABLE IF NOT EXISTS TMP_ORDERLINE (
    TMPORDERLINEID       integer DEFAULT nextval('gen_tmporderlineid') NOT NULL,
    SESSIONID            integer NOT NULL,
    CUSTOMERID           integer,
    PRODUCTID            integer,
    ITEMATT1             varchar(40),
    ITEMATT2             varchar(40),
    ITEMATT1ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT2ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT3ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT4ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATT5ENABLED      smallint DEFAULT 0 NOT NULL,
    ITEMATTVALUE1        numeric,
    ITEMATTVALUE2        numeric,
    ITEMATTVALUE3        numeric,
    ITEMATTVALUE1ENABLED smallint DEFAULT 0 NOT NULL,
    ITEMATTVALUE2ENABLED smallint DEFAULT 0 NOT NULL,
    ITEMATTVALUE3ENABLED smallint DEFAULT 0 NOT NULL,
    QTYORDERED           integer DEFAULT 0 NOT NULL,
    CONSTRAINT PK_TMP_ORDERLINE PRIMARY KEY (TMPORDERLINEID)
);
CREATE INDEX IF NOT EXISTS IX_TMP_ORDERLINE_1 ON TMP_ORDERLINE (SESSIONID);

-- The destinations assigned to a ship-by-destination shipment; a location may be listed twice.
CREATE SEQUENCE IF NOT EXISTS GEN_SHIPMENT_LOCATIONS_ID;
CREATE TABLE IF NOT EXISTS SHIPMENT_LOCATIONS (
    SHIPMENTLOCATIONID integer NOT NULL,
    SHIPMENTID         integer NOT NULL,
    LOCATIONID         integer NOT NULL,
    CONSTRAINT PK_SHIPMENT_LOCATIONS_1 PRIMARY KEY (SHIPMENTLOCATIONID)
);
CREATE INDEX IF NOT EXISTS IX_SHIPMENT_LOCATIONS_1 ON SHIPMENT_LOCATIONS (SHIPMENTID);
CREATE OR REPLACE TRIGGER SHIPMENT_LOCATIONS_BI BEFORE INSERT ON SHIPMENT_LOCATIONS FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('SHIPMENTLOCATIONID', 'GEN_SHIPMENT_LOCATIONS_ID');
DO $$
BEGIN
    PERFORM pg_temp.add_fk('shipment_locations', 'FK_SHIPMENT_LOCATIONS_1', 'SHIPMENTID', 'shipments', 'SHIPMENTID');
    PERFORM pg_temp.add_fk('shipment_locations', 'FK_SHIPMENT_LOCATIONS_2', 'LOCATIONID', 'locations', 'LOCATIONID');
END $$;

CREATE SEQUENCE IF NOT EXISTS GEN_TMPALLOCORDERID;
-- HU lines chosen for an order built from stock, one scratch list per TMPID.
CREATE TABLE IF NOT EXISTS TMP_GENERATE_ALLOCORDER (
    TMPID      integer NOT NULL,
    HULINEID   integer NOT NULL,
    QTYORDERED integer NOT NULL,
    HUID       integer NOT NULL,
    ITEMID     integer NOT NULL,
    BINID      integer NOT NULL,
    CREATEDATE date DEFAULT current_date NOT NULL
);
CREATE INDEX IF NOT EXISTS IX_TMP_GENERATE_ALLOCORDER_1 ON TMP_GENERATE_ALLOCORDER (HULINEID);
CREATE INDEX IF NOT EXISTS IX_TMP_GENERATE_ALLOCORDER_2 ON TMP_GENERATE_ALLOCORDER (TMPID);
