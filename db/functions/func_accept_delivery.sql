-- Accepts a started delivery in the caller's transaction: releases its staged
-- stock (one reason-100 journal row per line) or puts it on hold for QC, marks
-- the delivery accepted and unlinks its purchase order (closed on request) and
-- its notice. A refusal comes back as o_error_message with nothing written;
-- NULL means success. The notice is never closed here.
CREATE OR REPLACE FUNCTION func_accept_delivery(ideliveryid integer, ipoid integer, iasnid integer,
                                                iclosepo boolean, icurrentuid integer,
                                                OUT o_error_message varchar(255))
LANGUAGE plpgsql
AS $$
DECLARE
    vstatus  integer;
    vheld    boolean;
    vcount   integer;
    hu       record;
    ln       record;
BEGIN
    o_error_message := NULL;
    BEGIN
        IF EXISTS (SELECT 1 FROM INTAKELINE il
                    WHERE il.DELIVERYID = ideliveryid
                      AND coalesce(il.STAGEDQTY, 0) < coalesce(il.RECEIVEDQTY, 0)) THEN
            RAISE EXCEPTION USING ERRCODE = 'ZA001', MESSAGE = 'The delivery is not yet fully staged.';
        END IF;

        -- A second acceptance of the same delivery waits here and then finds it accepted.
        SELECT d.STATUSID, coalesce(d.HOLDFORQC, 0) = 1 INTO vstatus, vheld
          FROM DELIVERYHEADER d WHERE d.DELIVERYID = ideliveryid FOR UPDATE;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'ZA001', MESSAGE = 'The delivery does not exist.';
        END IF;
        IF vstatus IS DISTINCT FROM 1041 THEN
            RAISE EXCEPTION USING ERRCODE = 'ZA001', MESSAGE = 'The delivery is already accepted.';
        END IF;

        IF vheld THEN
            UPDATE DELIVERYHEADER SET HOLDFORQCDATE = now(), HOLDFORQCUID = icurrentuid
             WHERE DELIVERYID = ideliveryid;
        ELSE
            UPDATE DELIVERYHEADER SET HOLDFORQCDATE = NULL, HOLDFORQCUID = NULL
             WHERE DELIVERYID = ideliveryid;
        END IF;

        FOR hu IN
            SELECT h.HUID, h.HUNO, h.STATUSID, h.BINID, b.AREAID, a.BUILDINGID,
                   nullif(btrim(h.PALLETNO), '') AS PALLETNO, nullif(btrim(h.NOTE1), '') AS NOTE1,
                   nullif(btrim(h.NOTE2), '') AS NOTE2, nullif(btrim(h.NOTE3), '') AS NOTE3
              FROM HUHEADER h
              LEFT JOIN BINS b ON b.BINID = h.BINID
              LEFT JOIN AREAS a ON a.AREAID = b.AREAID
             WHERE h.DELIVERYID = ideliveryid
             ORDER BY h.HUID
               FOR UPDATE OF h
        LOOP
            IF hu.STATUSID IS DISTINCT FROM 1053 THEN
                RAISE EXCEPTION USING ERRCODE = 'ZA001',
                    MESSAGE = 'HU ' || coalesce(hu.HUNO, '') || ' is not in an IDLE status.';
            END IF;
            SELECT count(*) INTO vcount FROM HULINE l
             WHERE l.HUID = hu.HUID AND (l.STATUSID IS NULL OR l.STATUSID NOT IN (1062, 1070));
            IF vcount > 0 THEN
                RAISE EXCEPTION USING ERRCODE = 'ZA001',
                    MESSAGE = 'HU ' || coalesce(hu.HUNO, '') || ' contains stock that is not in STAGED or AVAILABLE status.';
            END IF;
            FOR ln IN
                SELECT l.HULINEID, l.ITEMID, l.UNITQTY FROM HULINE l
                 WHERE l.HUID = hu.HUID AND l.STATUSID = 1062
                 ORDER BY l.HULINEID
            LOOP
                UPDATE HULINE SET STATUSID = CASE WHEN vheld THEN 1063 ELSE 1070 END
                 WHERE HULINEID = ln.HULINEID;
                IF NOT vheld THEN
                    INSERT INTO STOCKADJUSTMENTS (TRANUID, REASONID, ITEMID, UNITQTY, BUILDINGID, AREAID, BINID,
                                                  PALLETNO, HUNO, NOTE1, NOTE2, NOTE3, HUID, HULINEID, DELIVERYID)
                    VALUES (icurrentuid, 100, ln.ITEMID, ln.UNITQTY, hu.BUILDINGID, hu.AREAID, hu.BINID,
                            hu.PALLETNO, hu.HUNO, hu.NOTE1, hu.NOTE2, hu.NOTE3, hu.HUID, ln.HULINEID, ideliveryid);
                END IF;
            END LOOP;
        END LOOP;

        UPDATE DELIVERYHEADER
           SET ACCEPTDATE = now(), ACCEPTUID = icurrentuid, STATUSID = 1042,
               EXPORTID = CASE WHEN vheld THEN EXPORTID ELSE -1 END
         WHERE DELIVERYID = ideliveryid AND STATUSID = 1041;
        IF NOT FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'ZA001', MESSAGE = 'The delivery is already accepted.';
        END IF;

        UPDATE POHEADER
           SET DELIVERYID = NULL,
               STATUSID = CASE WHEN iclosepo THEN 1021 ELSE STATUSID END
         WHERE POID = ipoid;
        IF coalesce(iasnid, 0) <> 0 THEN
            UPDATE ASNHEADER SET DELIVERYID = NULL WHERE ASNID = iasnid;
        END IF;
    EXCEPTION
        -- Only the refusals above: anything else is the caller's error to see.
        WHEN SQLSTATE 'ZA001' THEN
            o_error_message := SQLERRM;
    END;
END $$;
