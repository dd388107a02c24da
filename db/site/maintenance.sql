-- Tables that only outside programs write and the client reads: the site list of the
-- multi-site reports, scanner trips, handling-unit takeovers, the scanners' log and the
-- web service's last processed records.

CREATE SEQUENCE IF NOT EXISTS GEN_SITES_ID;
CREATE TABLE IF NOT EXISTS SITES (
    SITEID       integer NOT NULL,
    SITENAME     varchar(30) NOT NULL,
    SERVER       varchar(255) NOT NULL,
    DATABASEPATH varchar(150) NOT NULL,
    CONSTRAINT PK_SITES PRIMARY KEY (SITEID)
);
CREATE OR REPLACE TRIGGER SITES_BI BEFORE INSERT ON SITES FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('SITEID', 'GEN_SITES_ID');

CREATE SEQUENCE IF NOT EXISTS GEN_TRIP_TRANID;
CREATE TABLE IF NOT EXISTS TRIP (
    TRANID              integer NOT NULL,
    TRANDATE            timestamp NOT NULL,
    TRANUID             integer NOT NULL,
    TRANBINID           integer NOT NULL,
    TRANTYPEID          integer NOT NULL,
    BUILDINGID          integer,
    AREAID              integer,
    BINID               integer,
    PALLETNO            varchar(20),
    HUID                integer,
    HUNO                varchar(30),
    HUQTY               integer,
    UNITQTY             integer,
    TRIPDURATION        timestamp,
    TRIPDURATIONDISPLAY varchar(30),
    CONSTRAINT PK_TRIP PRIMARY KEY (TRANID)
);
CREATE OR REPLACE TRIGGER TRIP_BI BEFORE INSERT ON TRIP FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('TRANID', 'GEN_TRIP_TRANID', 'TRANDATE', 'now');
SELECT pg_temp.add_fk('trip', 'FK_TRIP_1', 'TRANUID', 'sysusers', 'UID');
SELECT pg_temp.add_fk('trip', 'FK_TRIP_2', 'TRANBINID', 'bins', 'BINID');
SELECT pg_temp.add_fk('trip', 'FK_TRIP_3', 'TRANTYPEID', 'transactiontypes', 'TRANSACTIONTYPEID');

CREATE TABLE IF NOT EXISTS HUTAKEOVER (
    TRANID     integer NOT NULL,
    TRANDATE   timestamp NOT NULL,
    TRANUID    integer NOT NULL,
    TRANTYPEID smallint NOT NULL,
    WIPUID     integer NOT NULL,
    WIPSTART   timestamp NOT NULL,
    HUID       integer NOT NULL,
    HUNO       varchar(30) NOT NULL,
    PALLETNO   varchar(10),
    BINID      integer NOT NULL,
    AREAID     integer NOT NULL,
    BUILDINGID integer NOT NULL,
    SUID       integer,
    CONSTRAINT PK_HUTAKEOVER PRIMARY KEY (TRANID)
);
CREATE INDEX IF NOT EXISTS IX_HUTAKEOVER_1 ON HUTAKEOVER (HUID);
CREATE OR REPLACE TRIGGER HUTAKEOVER_BI BEFORE INSERT ON HUTAKEOVER FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('TRANID', 'GEN_TRANID');
SELECT pg_temp.add_fk('hutakeover', 'FK_HUTAKEOVER_1', 'TRANUID', 'sysusers', 'UID');

CREATE SEQUENCE IF NOT EXISTS GEN_SCANNERLOG_ID;
CREATE TABLE IF NOT EXISTS SCANNERLOG (
    LOGID            integer NOT NULL,
    DEVICEID         varchar(15) NOT NULL,
    LOGDATE          timestamp NOT NULL,
    ERRMSG           varchar(1024),
    ADDITIONALINFO   varchar(1024),
    SUCCESSFULLCOUNT integer NOT NULL,
    CONSTRAINT PK_SCANNERLOG PRIMARY KEY (LOGID)
);
CREATE INDEX IF NOT EXISTS IX_SCANNERLOG_1 ON SCANNERLOG (DEVICEID);
CREATE OR REPLACE TRIGGER SCANNERLOG_BI BEFORE INSERT ON SCANNERLOG FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('LOGID', 'GEN_SCANNERLOG_ID');

-- No key: the web service keeps one row per function it reads for.
CREATE SEQUENCE IF NOT EXISTS GEN_WSLASTRECORDPROCESSEDID;
CREATE TABLE IF NOT EXISTS WSLASTRECORDPROCESSED (
    WSLASTRECORDPROCESSEDID integer NOT NULL,
    FUNCTIONIDENTIFIER      varchar(100) NOT NULL,
    RECORDNO                varchar(100) NOT NULL
);
SELECT setval('gen_wslastrecordprocessedid', 1) FROM gen_wslastrecordprocessedid WHERE NOT is_called;

-- Despatched stock carries its order's courier reference.
ALTER TABLE STOCKDESPATCHED ADD COLUMN IF NOT EXISTS COURIERREF varchar(30);

-- A route goes with its archive row. After the delete rather than before it: the route's
-- own delete trigger stamps the archive row, which a before-delete trigger may not change.
CREATE OR REPLACE FUNCTION HUROUTEARCHIVE_DELETEROUTE() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM HUROUTE WHERE ROUTEID = OLD.ROUTEID;
    RETURN OLD;
END $$;
CREATE OR REPLACE TRIGGER HUROUTEARCHIVE_BD0 AFTER DELETE ON HUROUTEARCHIVE FOR EACH ROW
    EXECUTE FUNCTION HUROUTEARCHIVE_DELETEROUTE();
