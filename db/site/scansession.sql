-- Sessions of the handheld scanner programs, written by them; the client only reads them.
CREATE TABLE IF NOT EXISTS SCANSESSION (
    DEVICEID    varchar(30) NOT NULL,
    SESSIONID   integer NOT NULL,
    SESSIONDATE timestamp,
    FUNCTIONID  integer,
    DUPLICATES  integer DEFAULT 0,
    CONSTRAINT PK_SCANSESSION PRIMARY KEY (DEVICEID, SESSIONID)
);
