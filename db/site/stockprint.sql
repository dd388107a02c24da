-- The answers a quality-check question offers, and the stock print of a handling unit
-- kept current from its lines.

CREATE SEQUENCE IF NOT EXISTS GEN_QCANSWERS_ID;
CREATE TABLE IF NOT EXISTS QCANSWERS (
    ANSWERID        integer NOT NULL,
    QUESTIONID      integer NOT NULL,
    ANSWERNO        integer NOT NULL,
    ANSWERDESC      varchar(255),
    DISCONTINUEDATE timestamp,
    ISACTIVE        smallint DEFAULT 1 NOT NULL,
    CREATEDATE      timestamp DEFAULT now() NOT NULL,
    CONSTRAINT PK_QCANSWERS PRIMARY KEY (ANSWERID)
);
SELECT pg_temp.add_fk('qcanswers', 'FK_QCANSWERS_1', 'QUESTIONID', 'qcquestions', 'QUESTIONID');
CREATE OR REPLACE TRIGGER QCANSWERS_BI BEFORE INSERT ON QCANSWERS FOR EACH ROW
    EXECUTE FUNCTION draw_then_pass_key('ANSWERID', 'GEN_QCANSWERS_ID');

-- A line added, removed, or with another item or quantity changes its unit's print; a
-- line moved to another unit changes both prints, the old unit's and the new one's.
-- The print is a sum of one term per line (kept within bigint), so a known print takes
-- the changed line's terms off and on instead of rereading the unit: a unit filled row
-- by row would otherwise cost the square of its lines. A unit with no print yet is
-- read whole, which also sets units that had lines before the print existed.
CREATE OR REPLACE FUNCTION FUNC_HULINE_AIUD_01() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    m CONSTANT numeric := 9223372036854775807;
    oldterm numeric := 0;
    newterm numeric := 0;
BEGIN
    IF TG_OP = 'UPDATE' AND NEW.HUID IS NOT DISTINCT FROM OLD.HUID AND NEW.ITEMID IS NOT DISTINCT FROM OLD.ITEMID
       AND NEW.UNITQTY IS NOT DISTINCT FROM OLD.UNITQTY THEN
        RETURN NULL;
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        oldterm := ('x' || substr(md5(coalesce(OLD.ITEMID::text, '') || '|' || coalesce(OLD.UNITQTY::text, '')), 1, 15))::bit(60)::bigint;
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') THEN
        newterm := ('x' || substr(md5(coalesce(NEW.ITEMID::text, '') || '|' || coalesce(NEW.UNITQTY::text, '')), 1, 15))::bit(60)::bigint;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.HUID IS NOT DISTINCT FROM OLD.HUID THEN
        UPDATE HUHEADER SET STOCKPRINT = CASE WHEN STOCKPRINT IS NULL THEN SP_CALCULATEHUSTOCKPRINT001(NEW.HUID)
                                              ELSE ((((STOCKPRINT::numeric - oldterm + newterm) % m) + m) % m)::bigint END
         WHERE HUID = NEW.HUID;
        RETURN NULL;
    END IF;
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        UPDATE HUHEADER SET STOCKPRINT = CASE WHEN STOCKPRINT IS NULL THEN SP_CALCULATEHUSTOCKPRINT001(OLD.HUID)
                                              ELSE ((((STOCKPRINT::numeric - oldterm) % m) + m) % m)::bigint END
         WHERE HUID = OLD.HUID;
    END IF;
    IF TG_OP IN ('UPDATE', 'INSERT') THEN
        UPDATE HUHEADER SET STOCKPRINT = CASE WHEN STOCKPRINT IS NULL THEN SP_CALCULATEHUSTOCKPRINT001(NEW.HUID)
                                              ELSE ((STOCKPRINT::numeric + newterm) % m)::bigint END
         WHERE HUID = NEW.HUID;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER HULINE_AIUD_01 AFTER INSERT OR UPDATE OR DELETE ON HULINE FOR EACH ROW
    EXECUTE FUNCTION FUNC_HULINE_AIUD_01();
