-- Kanban cards: a line-side bin asks for a quantity of one item from its supply bins.
-- Cards scanned together share a process id; a printed pick list shares a print id.
CREATE SEQUENCE IF NOT EXISTS GEN_KANBANCARDID;
CREATE SEQUENCE IF NOT EXISTS GEN_KANBANPROCESSID;
CREATE SEQUENCE IF NOT EXISTS GEN_KANBANCARDPRINTID;

CREATE TABLE IF NOT EXISTS KANBANCARDS (
    CARDID       integer NOT NULL,
    PROCESSID    integer,
    BINID        integer NOT NULL,
    ITEMID       integer NOT NULL,
    QTY          integer NOT NULL,
    CARDCODE     varchar(10),
    LINESIDECODE varchar(4),
    SOURCEBINS   varchar(1000),
    SOURCEAREAS  varchar(1000),
    CREATEDATE   timestamp DEFAULT now() NOT NULL,
    CREATEUID    integer NOT NULL,
    STATUSID     smallint DEFAULT 0 NOT NULL,
    PRINTID      integer,
    PRINTDATE    timestamp,
    PRINTUID     integer,
    COMPLETEDATE timestamp,
    COMPLETEUID  integer,
    CONSTRAINT PK_KANBANCARDS PRIMARY KEY (CARDID)
);
CREATE OR REPLACE TRIGGER KANBANCARDS_BI0 BEFORE INSERT ON KANBANCARDS FOR EACH ROW
    EXECUTE FUNCTION fill_row_defaults('CARDID', 'GEN_KANBANCARDID', 'CREATEDATE', 'now');
CREATE INDEX IF NOT EXISTS IX_KANBANCARDS_1 ON KANBANCARDS (STATUSID);
CREATE INDEX IF NOT EXISTS IX_KANBANCARDS_2 ON KANBANCARDS (PRINTID);

DO $$
BEGIN
    PERFORM pg_temp.add_fk('kanbancards', 'FK_KANBANCARDS_1', 'BINID', 'bins', 'BINID');
    PERFORM pg_temp.add_fk('kanbancards', 'FK_KANBANCARDS_2', 'ITEMID', 'items', 'ITEMID');
    PERFORM pg_temp.add_fk('kanbancards', 'FK_KANBANCARDS_3', 'CREATEUID', 'sysusers', 'UID');
END $$;
