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
    REQUIREWEIGHTANDDIMS smallint,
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
CREATE OR REPLACE TRIGGER ORDERHEADER_BI BEFORE INSERT ON ORDERHEADER FOR EACH ROW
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
CREATE INDEX IF NOT EXISTS IX_ORDERLINE_1 ON ORDERLINE (ORDERID);
CREATE INDEX IF NOT EXISTS IX_ORDERLINE_2 ON ORDERLINE (TASKID);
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
    EXECUTE FUNCTION fill_row_defaults('PACKSLIPID', 'GEN_ORDERPACKSLIP_ID');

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
    EXECUTE FUNCTION fill_row_defaults('PACKSLIPLINEID', 'GEN_ORDERPACKSLIPLINE_ID');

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
