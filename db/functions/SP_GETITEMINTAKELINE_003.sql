-- The intake line that a receipt of an item on a delivery books against: the
-- line of the delivery's purchase order for the item, and with an announced
-- unit (not -1) only that unit's lines. Always one row; the message says why
-- there is no line when none or several match.
CREATE OR REPLACE FUNCTION SP_GETITEMINTAKELINE_003(ideliveryid integer, iitemid integer, iasnhuid integer)
RETURNS TABLE (ointakelineid integer, oorderedqty integer, oerrormessage varchar(255))
LANGUAGE plpgsql
AS $$
DECLARE
    vpoid    integer;
    vcount   integer;
    vlineid  integer;
    vordered integer;
BEGIN
    SELECT d.POID INTO vpoid FROM DELIVERYHEADER d WHERE d.DELIVERYID = ideliveryid;
    IF vpoid IS NULL THEN
        oerrormessage := 'Delivery ' || coalesce(ideliveryid::text, 'NULL') || ' not found or without a purchase order.';
        RETURN NEXT;
        RETURN;
    END IF;

    SELECT count(*), min(il.INTAKELINEID) INTO vcount, vlineid
      FROM INTAKELINE il
     WHERE il.POID = vpoid AND il.ITEMID = iitemid
       AND (coalesce(iasnhuid, -1) = -1 OR il.ASNHUID = iasnhuid);

    IF vcount = 0 THEN
        oerrormessage := 'No intake line found for item ' || coalesce(iitemid::text, 'NULL') || ' on delivery '
                         || ideliveryid || CASE WHEN coalesce(iasnhuid, -1) = -1 THEN '' ELSE ' and ASN HU ' || iasnhuid END
                         || '.';
    ELSIF vcount > 1 THEN
        oerrormessage := 'Multiple intake lines found for item ' || iitemid || ' on delivery ' || ideliveryid
                         || CASE WHEN coalesce(iasnhuid, -1) = -1 THEN '' ELSE ' and ASN HU ' || iasnhuid END || '.';
    ELSE
        SELECT il.ORDEREDQTY INTO vordered FROM INTAKELINE il WHERE il.INTAKELINEID = vlineid;
        ointakelineid := vlineid;
        oorderedqty := vordered;
    END IF;
    RETURN NEXT;
END $$;
