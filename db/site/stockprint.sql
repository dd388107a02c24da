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
-- A print already current is not written again: one statement that splits a line fires
-- for both lines, and each write of the unit costs a new row in all of its indexes. The
-- print is computed in the statement itself, so a write that waited for another
-- workstation's computes it again from what that one committed.
CREATE OR REPLACE FUNCTION FUNC_HULINE_AIUD_01() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') AND (TG_OP = 'DELETE' OR NEW.ITEMID IS DISTINCT FROM OLD.ITEMID
                                         OR NEW.UNITQTY IS DISTINCT FROM OLD.UNITQTY OR NEW.HUID IS DISTINCT FROM OLD.HUID) THEN
        UPDATE HUHEADER SET STOCKPRINT = SP_CALCULATEHUSTOCKPRINT001(OLD.HUID)
         WHERE HUID = OLD.HUID AND STOCKPRINT IS DISTINCT FROM SP_CALCULATEHUSTOCKPRINT001(OLD.HUID);
    END IF;
    IF TG_OP = 'INSERT' OR (TG_OP = 'UPDATE' AND (NEW.HUID IS DISTINCT FROM OLD.HUID
                                                  OR NEW.ITEMID IS DISTINCT FROM OLD.ITEMID
                                                  OR NEW.UNITQTY IS DISTINCT FROM OLD.UNITQTY)) THEN
        IF TG_OP = 'INSERT' OR NEW.HUID IS DISTINCT FROM OLD.HUID THEN
            UPDATE HUHEADER SET STOCKPRINT = SP_CALCULATEHUSTOCKPRINT001(NEW.HUID)
             WHERE HUID = NEW.HUID AND STOCKPRINT IS DISTINCT FROM SP_CALCULATEHUSTOCKPRINT001(NEW.HUID);
        END IF;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER HULINE_AIUD_01 AFTER INSERT OR UPDATE OR DELETE ON HULINE FOR EACH ROW
    EXECUTE FUNCTION FUNC_HULINE_AIUD_01();
