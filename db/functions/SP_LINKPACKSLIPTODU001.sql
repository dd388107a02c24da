-- Links a despatch unit to the next free pack slip of its order line and
-- answers with the pack-slip number (NULL when none is free) or a message.
-- A unit that already carries a tracking number keeps it as its pack slip.
CREATE OR REPLACE FUNCTION SP_LINKPACKSLIPTODU001(iHUID integer)
RETURNS TABLE (PACKSLIPNO varchar(50), ERRORMESSAGE varchar(100))
LANGUAGE plpgsql
AS $$
#variable_conflict use_column
DECLARE
    vtrackingno varchar;
    vhutypeid   integer;
    vhuno       varchar;
    vorderline  integer;
    vslipid     integer;
    vslipno     varchar;
BEGIN
    SELECT h.TRACKINGNO, h.HUTYPEID, h.HUNO
      INTO vtrackingno, vhutypeid, vhuno
      FROM HUHEADER h
     WHERE h.HUID = iHUID;

    IF vhutypeid IS DISTINCT FROM 4 THEN
        PACKSLIPNO := NULL;
        ERRORMESSAGE := 'Unable to link an storage unit to a pack slip. Please try with a distribution unit type.';
        RETURN NEXT;
        RETURN;
    END IF;

    IF coalesce(vtrackingno, '') <> '' THEN
        PACKSLIPNO := vtrackingno;
        ERRORMESSAGE := NULL;
        RETURN NEXT;
        RETURN;
    END IF;

    SELECT l.ORDERLINEID
      INTO vorderline
      FROM HULINE l
     WHERE l.HUID = iHUID AND l.ORDERLINEID IS NOT NULL
     ORDER BY l.HULINEID
     LIMIT 1;

    SELECT s.PACKSLIPID, s.PACKSLIPNO
      INTO vslipid, vslipno
      FROM ORDERPACKSLIP s
     WHERE s.HUID IS NULL
       AND EXISTS (SELECT 1 FROM ORDERPACKSLIPLINE pl
                    WHERE pl.PACKSLIPID = s.PACKSLIPID AND pl.ORDERLINEID = vorderline)
     ORDER BY s.PACKSLIPID
     LIMIT 1
       FOR UPDATE OF s;

    IF vslipid IS NOT NULL THEN
        UPDATE HUHEADER SET TRACKINGNO = vslipno WHERE HUID = iHUID;
        UPDATE ORDERPACKSLIP SET HUID = iHUID, LINKDATE = localtimestamp, DUNO = vhuno WHERE PACKSLIPID = vslipid;
    END IF;

    PACKSLIPNO := vslipno;
    ERRORMESSAGE := NULL;
    RETURN NEXT;
END
$$;
