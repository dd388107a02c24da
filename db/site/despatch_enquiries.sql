-- Substitution journal. Rows are written by the scanner programs outside this
-- client; the desktop only reads them.
CREATE SEQUENCE IF NOT EXISTS GEN_HUSUBSTID;
CREATE TABLE IF NOT EXISTS HUSUBST (
    TRANID         integer NOT NULL DEFAULT nextval('GEN_HUSUBSTID'),
    TRANDATE       timestamp NOT NULL DEFAULT now(),
    TRANQTY        integer NOT NULL DEFAULT 0,
    TRANUID        integer,
    FROMBUILDINGID integer,
    FROMAREAID     integer,
    FROMBINID      integer,
    FROMPALLETNO   varchar(30),
    FROMHUNO       varchar(30),
    TOBUILDINGID   integer,
    TOAREAID       integer,
    TOBINID        integer,
    TOPALLETNO     varchar(30),
    TOHUNO         varchar(30),
    ROUTEID        integer,
    CONSTRAINT PK_HUSUBST PRIMARY KEY (TRANID)
);
CREATE INDEX IF NOT EXISTS IX_HUSUBST_1 ON HUSUBST (TRANDATE);
