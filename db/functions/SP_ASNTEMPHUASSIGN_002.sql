-- Gives a scanned carton number to an announced handling unit of a delivery
-- that still carries a temporary number, or, when over-receiving is allowed
-- and none is left, announces a copy of one of the delivery's units under the
-- scanned number. Always one row: the unit's id, weight and dimension where
-- known, and a message where there is one.
CREATE OR REPLACE FUNCTION SP_ASNTEMPHUASSIGN_002(ihuno varchar(50), ideliveryid integer, iitemid integer, iaddasnhu smallint, iuid integer)
RETURNS TABLE (oasnhuid integer, ohuweight decimal(9,0), odimensionid integer, oerrormessage varchar(100))
LANGUAGE plpgsql
AS $$
DECLARE
    vunitid   integer;
    vweight   numeric;
    vdimid    integer;
    vreceived bigint;
    vitemid   integer;
    vitems    integer;
    vmakeups  integer;
    vunit     record;
    vnewid    integer;
BEGIN
    SELECT a.ASNHUID, a.HUWEIGHT, a.DIMENSIONID, coalesce(sum(il.RECEIVEDQTY), 0)
      INTO vunitid, vweight, vdimid, vreceived
      FROM ASNHUHEADER a
      LEFT JOIN INTAKELINE il ON il.ASNHUID = a.ASNHUID
     WHERE a.ASNHUNO = ihuno
     GROUP BY a.ASNHUID, a.HUWEIGHT, a.DIMENSIONID
     ORDER BY a.ASNHUID
     LIMIT 1;
    IF vunitid IS NOT NULL AND vreceived > 0 THEN
        oasnhuid := vunitid;
        ohuweight := vweight;
        odimensionid := vdimid;
        oerrormessage := 'Already received this ASN HU';
        RETURN NEXT;
        RETURN;
    END IF;

    vitemid := iitemid;
    IF iitemid = -1 THEN
        SELECT count(DISTINCT il.ITEMID), min(il.ITEMID)
          INTO vitems, vitemid
          FROM INTAKELINE il
         WHERE il.DELIVERYID = ideliveryid;
        IF vitems > 1 THEN
            oerrormessage := 'Please specify a unique SKU to help better identify the carton being scanned.';
            RETURN NEXT;
            RETURN;
        END IF;
    END IF;

    -- The make-up of an announced unit: the sum of the item ids of its lines.
    SELECT count(DISTINCT m.makeup)
      INTO vmakeups
      FROM (SELECT sum(il.ITEMID) AS makeup
              FROM INTAKELINE il
             WHERE il.ASNHUID IN (SELECT d.ASNHUID FROM INTAKELINE d
                                   WHERE d.DELIVERYID = ideliveryid AND d.ITEMID = vitemid)
             GROUP BY il.ASNHUID) m;
    IF vmakeups > 1 THEN
        oerrormessage := 'Too many combinations exist for this item, select a unique product to better identify the temp HU to replace.';
        RETURN NEXT;
        RETURN;
    END IF;

    SELECT a.ASNHUID, a.ASNID, a.HUWEIGHT, a.DIMENSIONID
      INTO vunit
      FROM ASNHUHEADER a
     WHERE a.ISTEMPNO = 1
       AND a.ASNHUID IN (SELECT d.ASNHUID FROM INTAKELINE d
                          WHERE d.DELIVERYID = ideliveryid AND d.ITEMID = vitemid)
     ORDER BY a.ASNHUID
     LIMIT 1
       FOR UPDATE;
    IF FOUND THEN
        UPDATE ASNHUHEADER SET ASNHUNO = ihuno, ISTEMPNO = 0 WHERE ASNHUID = vunit.ASNHUID;
        oasnhuid := vunit.ASNHUID;
        ohuweight := vunit.HUWEIGHT;
        odimensionid := vunit.DIMENSIONID;
        RETURN NEXT;
        RETURN;
    END IF;

    IF iaddasnhu = 1 THEN
        SELECT a.ASNHUID, a.ASNID, a.HUWEIGHT, a.DIMENSIONID
          INTO vunit
          FROM ASNHUHEADER a
         WHERE a.ISTEMPNO = 0
           AND a.ASNHUID IN (SELECT d.ASNHUID FROM INTAKELINE d
                              WHERE d.DELIVERYID = ideliveryid AND d.ITEMID = vitemid)
         ORDER BY a.ASNHUID
         LIMIT 1;
        IF FOUND THEN
            INSERT INTO ASNHUHEADER (ASNHUID, ASNID, ASNHUNO, HUWEIGHT, DIMENSIONID, CREATEDATE, CREATEUID, INPUTLINE)
            VALUES (nextval('gen_asnhuid'), vunit.ASNID, ihuno, vunit.HUWEIGHT, vunit.DIMENSIONID, localtimestamp, iuid, 'over-receive')
            RETURNING ASNHUID INTO vnewid;
            INSERT INTO INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, ITEMID, ORDEREDQTY,
                                    RECEIVEDQTY, STACKEDQTY, STAGEDQTY, STATUSID, INPUTLINE, CREATEUID, DELIVERYID)
            SELECT nextval('gen_intakelineid'), il.POID, il.ASNID, vnewid, il.ITEMID, il.ORDEREDQTY,
                   0, 0, 0, 1030, 'over-receive', iuid, ideliveryid
              FROM INTAKELINE il
             WHERE il.ASNHUID = vunit.ASNHUID
             ORDER BY il.INTAKELINEID;
            oasnhuid := vnewid;
            ohuweight := vunit.HUWEIGHT;
            odimensionid := vunit.DIMENSIONID;
            RETURN NEXT;
            RETURN;
        END IF;
    END IF;

    oerrormessage := 'No more temp HUs to assign and over-receive option was not specified.';
    RETURN NEXT;
END
$$;
