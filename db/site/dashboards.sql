-- Decanting figures per item, written by the outside decanting service and only read here.
CREATE TABLE IF NOT EXISTS DECANTINGRESULTS (
    DECANTINGID integer NOT NULL,
    ITEMID      integer NOT NULL,
    ITEMDIMID   integer NOT NULL,
    ITEMQTY     integer NOT NULL,
    DECANTCHECK timestamp NOT NULL,
    DEMANDQTY   integer,
    SOH         integer,
    WIP         integer,
    DECANTQTY   integer,
    REQUIREDQTY integer,
    RESULT      varchar(150),
    CONSTRAINT PK_DECANTINGRESULTS PRIMARY KEY (DECANTINGID)
);
CREATE INDEX IF NOT EXISTS IX_DECANTINGRESULTS_1 ON DECANTINGRESULTS (ITEMID);
