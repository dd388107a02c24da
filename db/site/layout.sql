-- Warehouse layout: buildings, areas, bins, their history and zones.

CREATE SEQUENCE IF NOT EXISTS GEN_BUILDINGID;
CREATE SEQUENCE IF NOT EXISTS GEN_AREAID;
CREATE SEQUENCE IF NOT EXISTS GEN_BINID;
CREATE SEQUENCE IF NOT EXISTS GEN_BINS_TRANID;
CREATE SEQUENCE IF NOT EXISTS GEN_STKID;
CREATE SEQUENCE IF NOT EXISTS GEN_ZONEID;

CREATE TABLE IF NOT EXISTS BUILDINGS (
    BUILDINGID   integer NOT NULL,
    BUILDINGNO   varchar(10) NOT NULL,
    BUILDINGDESC varchar(50),
    ADDRESS1     varchar(30),
    ADDRESS2     varchar(30),
    ADDRESS3     varchar(30),
    ADDRESS4     varchar(30),
    ADDRESS5     varchar(30),
    POSTALCODE   varchar(30),
    CONTACT      varchar(30),
    TELEPHONE    varchar(30),
    FAX          varchar(30),
    EMAIL        varchar(40),
    CREATEDATE   timestamp DEFAULT now(),
    CREATEUID    integer,
    CONSTRAINT PK_BUILDINGS PRIMARY KEY (BUILDINGID)
);

CREATE TABLE IF NOT EXISTS AREATYPES (
    AREATYPEID   integer NOT NULL,
    AREATYPEDESC varchar(30),
    CONSTRAINT PK_AREATYPES PRIMARY KEY (AREATYPEID)
);

CREATE TABLE IF NOT EXISTS AREAS (
    AREAID              integer NOT NULL,
    AREANO              varchar(30) NOT NULL,
    AREADESC            varchar(50),
    BUILDINGID          integer NOT NULL,
    AREATYPEID          integer,
    SOURCEAREAID        integer,
    DEPARTMENTNO        varchar(10),
    ACTIVETABLE         smallint DEFAULT 0 NOT NULL,
    PUTAWAYAREA         smallint DEFAULT 0 NOT NULL,
    COMBINEAREA         smallint DEFAULT 0 NOT NULL,
    COMBINEAREAREQUIRED smallint DEFAULT 0 NOT NULL,
    CONFIRMAREA         smallint DEFAULT 0 NOT NULL,
    AUTOSHIPAREA        smallint DEFAULT 0 NOT NULL,
    ONORDERAREA         smallint DEFAULT 0 NOT NULL,
    FLOWTHROUGHAREA     smallint DEFAULT 0 NOT NULL,
    ALLOWADHOCMOVEMENTS smallint DEFAULT 0 NOT NULL,
    AUTOGENROUTES       smallint DEFAULT 0 NOT NULL,
    TARGETTYPE          integer,
    OPENBINHUCOUNT      integer,
    MAXPALLETSPERBIN    integer,
    TRANDATE            timestamp DEFAULT now(),
    TRANUID             integer,
    CONSTRAINT PK_AREAS PRIMARY KEY (AREAID),
    CONSTRAINT UNIQ_AREAS_1 UNIQUE (AREANO)
);
CREATE INDEX IF NOT EXISTS IX_AREAS_1 ON AREAS (ACTIVETABLE);
CREATE INDEX IF NOT EXISTS IDX_AREAS1 ON AREAS (PUTAWAYAREA);

CREATE TABLE IF NOT EXISTS AREAS_TARGETAREAS (
    AREAID       integer NOT NULL,
    TARGETAREAID integer NOT NULL,
    SORTINDEX    integer DEFAULT 0,
    CONSTRAINT PK_AREAS_TARGETAREAS PRIMARY KEY (AREAID, TARGETAREAID)
);

CREATE TABLE IF NOT EXISTS BINS (
    BINID                 integer NOT NULL,
    BINNO                 varchar(30) NOT NULL,
    BINDESC               varchar(50),
    AREAID                integer NOT NULL,
    BINDIMID              integer,
    BINROW                varchar(3),
    BINCOLUMN             varchar(5),
    BINHEIGHT             varchar(30),
    ICARTTAGID            varchar(10),
    BINPRIORITY           double precision,
    STATUSID              integer NOT NULL,
    AUTOCONSUMEENABLED    smallint DEFAULT 0 NOT NULL,
    AUTOCOMBINEENABLED    smallint DEFAULT 0 NOT NULL,
    SINGLEHUONLY          smallint,
    QUARANTINE            smallint,
    REFERENCE             varchar(30),
    LASTSTOCKMOVEMENTDATE timestamp,
    CREATEDATE            timestamp NOT NULL DEFAULT now(),
    CREATEUID             integer,
    MODIFIEDDATE          timestamp,
    MODIFIEDUID           integer,
    RPLITEMID             integer,
    RPLITEMDIMID          integer,
    RPLMAXQTY             integer,
    RPLROQTY              integer,
    RPLITEMQTY            integer,
    RPLENABLED            integer DEFAULT 0 NOT NULL,
    DECANTENABLED         integer DEFAULT 0 NOT NULL,
    IGNOREONCEOFFRPLQTY   smallint,
    DECANTBUFFER          double precision,
    RPLSOURCEAREANOLIST   varchar(500),
    RPLSOURCEAREAIDLIST   varchar(500),
    RPLLASTCHECK          timestamp,
    RPLSOHQTY             integer,
    RPLWIPQTY             integer,
    RPLROUTEDQTY          integer,
    RPLSHORTQTY           integer,
    RPLLASTROUTENO        integer,
    RPLAVAILQTY           integer,
    RPLAVAILALLQTY        integer,
    RPLERRORMESSAGE       varchar(60),
    RPLMETHOD             varchar(3),
    RPLMAXHU              integer,
    RPLROHU               integer,
    STKCOUNT              integer,
    STKUID                integer,
    STKMETHODID           integer,
    STKID                 integer,
    STKISPARTIAL          smallint,
    CONSTRAINT PK_BINS PRIMARY KEY (BINID),
    CONSTRAINT UNIQ_BINS_1 UNIQUE (BINNO)
);
CREATE INDEX IF NOT EXISTS IX_BINS_1 ON BINS (RPLITEMID, AREAID);
CREATE INDEX IF NOT EXISTS IX_BINS_2 ON BINS (STKID);
CREATE INDEX IF NOT EXISTS IX_BINS_3 ON BINS (STKISPARTIAL);

CREATE OR REPLACE TRIGGER BINS_BI BEFORE INSERT ON BINS FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('BINID', 'GEN_BINID', 'CREATEDATE', 'now', 'STKCOUNT', '0', 'STATUSID', '1700');

-- A bin going into a stocktake gets its stocktake session number, and loses
-- it on the way back, for writers that do not set STKID themselves.
CREATE OR REPLACE FUNCTION func_bins_bu0() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.STKID IS NULL AND OLD.STATUSID = 1700 AND NEW.STATUSID = 1710 THEN
        NEW.STKID := nextval('gen_stkid');
    END IF;
    IF OLD.STATUSID IN (1710, 1711) AND NEW.STATUSID = 1700 THEN
        NEW.STKID := NULL;
    END IF;
    RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER BINS_BU0 BEFORE UPDATE ON BINS FOR EACH ROW EXECUTE FUNCTION func_bins_bu0();

CREATE TABLE IF NOT EXISTS BINS_HISTORY (
    TRANID              integer NOT NULL,
    TRANDATE            timestamp NOT NULL,
    TRANUID             integer NOT NULL,
    TRANTYPE            varchar(30) NOT NULL,
    BINID               integer NOT NULL,
    BINNO               varchar(30) NOT NULL,
    BINDESC             varchar(50),
    BINDIMID            integer,
    BINROW              varchar(3),
    BINCOLUMN           varchar(5),
    BINHEIGHT           varchar(30),
    BINPRIORITY         double precision,
    AREAID              integer NOT NULL,
    STATUSID            integer NOT NULL,
    STKCOUNT            integer,
    STKUID              integer,
    STKMETHODID         integer,
    RPLITEMID           integer,
    RPLENABLED          integer DEFAULT 0 NOT NULL,
    RPLMETHOD           varchar(3),
    RPLMAXQTY           integer,
    RPLROQTY            integer,
    RPLMAXHU            integer,
    RPLROHU             integer,
    RPLSOURCEAREANOLIST varchar(500),
    RPLSOURCEAREAIDLIST varchar(500),
    RPLITEMDIMID        integer,
    RPLITEMQTY          integer,
    DECANTENABLED       integer DEFAULT 0 NOT NULL,
    DECANTBUFFER        double precision,
    AUTOCONSUMEENABLED  smallint DEFAULT 0 NOT NULL,
    ICARTTAGID          varchar(10),
    CONSTRAINT PK_BINS_HISTORY PRIMARY KEY (TRANID)
);
CREATE INDEX IF NOT EXISTS IX_BINS_HISTORY_1 ON BINS_HISTORY (BINID);
CREATE OR REPLACE TRIGGER BINS_HISTORY_BI0 BEFORE INSERT ON BINS_HISTORY FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('TRANID', 'GEN_BINS_TRANID', 'TRANDATE', 'now');

CREATE TABLE IF NOT EXISTS ZONES (
    ZONEID           integer NOT NULL,
    ZONENAME         varchar(30) NOT NULL,
    PROCESSTIMEPERHU integer,
    USERCOUNT        integer,
    CREATEDATE       timestamp NOT NULL,
    CONSTRAINT PK_ZONES PRIMARY KEY (ZONEID),
    CONSTRAINT UQ_ZONES_1 UNIQUE (ZONENAME)
);
CREATE OR REPLACE TRIGGER ZONES_BI BEFORE INSERT ON ZONES FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('ZONEID', 'GEN_ZONEID', 'CREATEDATE', 'now');

CREATE TABLE IF NOT EXISTS ZONE_AREAS (
    ZONEID integer NOT NULL,
    AREAID integer NOT NULL,
    CONSTRAINT PK_ZONE_AREAS PRIMARY KEY (ZONEID, AREAID)
);
CREATE INDEX IF NOT EXISTS IX_ZONE_AREAS_1 ON ZONE_AREAS (AREAID);
