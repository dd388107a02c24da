-- Once-off replenishment requests of a pick-face bin; an outside process fulfils them.
CREATE SEQUENCE IF NOT EXISTS GEN_ONCEOFFRPLID;

CREATE TABLE IF NOT EXISTS ONCEOFFRPL (
    RPLID           integer NOT NULL,
    BINID           integer NOT NULL,
    ITEMID          integer NOT NULL,
    DEMANDQTY       integer NOT NULL,
    CREATEDATE      timestamp DEFAULT now() NOT NULL,
    CREATEUID       integer NOT NULL,
    PROCESSED       smallint DEFAULT 0 NOT NULL,
    PROCESSRESULT   varchar(60),
    PROCESSEDDATE   timestamp,
    ITEMAVAILQTY    integer,
    ITEMAVAILALLQTY integer,
    CARDCODE        varchar(10),
    SUPERVISORUID   integer,
    CONSTRAINT PK_ONCEOFFRPL PRIMARY KEY (RPLID)
);
CREATE OR REPLACE TRIGGER ONCEOFFRPL_BI0 BEFORE INSERT ON ONCEOFFRPL FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('RPLID', 'GEN_ONCEOFFRPLID', 'CREATEDATE', 'now');
CREATE INDEX IF NOT EXISTS IDX_ONCEOFFRPL_1 ON ONCEOFFRPL (BINID, ITEMID, PROCESSED);
CREATE INDEX IF NOT EXISTS IX_ONCEOFFRPL_2 ON ONCEOFFRPL (PROCESSED);

DO $$
BEGIN
    PERFORM pg_temp.add_fk('onceoffrpl', 'FK_ONCEOFFRPL_1', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('onceoffrpl', 'FK_ONCEOFFRPL_2', 'ITEMID', 'items', 'ITEMID');
END $$;
