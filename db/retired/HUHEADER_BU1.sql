-- The unit rule between the oldest one and the current HUHEADER_BU: a move stamps both
-- bins, a weight cleared takes the service level with it. The upgrade passes through it
-- on an older database and replaces it at once; the installer does not run this file.
CREATE OR REPLACE FUNCTION HUHEADER_BU1_RULES() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.BINID IS DISTINCT FROM OLD.BINID AND NEW.BINID IS NOT NULL AND OLD.BINID IS NOT NULL THEN
        UPDATE BINS SET LASTSTOCKMOVEMENTDATE = now() WHERE BINID IN (NEW.BINID, OLD.BINID);
    END IF;
    IF NEW.HUWEIGHT IS NULL THEN
        NEW.SERVICELEVELID := NULL;
    END IF;
    RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER HUHEADER_BU1 BEFORE UPDATE ON HUHEADER FOR EACH ROW
    EXECUTE FUNCTION HUHEADER_BU1_RULES();
