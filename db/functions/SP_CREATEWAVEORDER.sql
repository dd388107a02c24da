-- Makes one wave order from the order lines reserved under a task: the client of
-- the task's first line, the destination of its orders (the lowest order's when
-- they differ), one line per source line in line order with the ordered
-- quantity, and the source orders pointed at the new order.
CREATE OR REPLACE FUNCTION SP_CREATEWAVEORDER(itaskid integer)
RETURNS void
LANGUAGE plpgsql
AS $$
DECLARE
    vclientid    integer;
    vordertypeid integer;
    vdestno      varchar;
    vorderid     integer;
    vorderno     varchar;
BEGIN
    SELECT h.CLIENTID INTO vclientid
      FROM ORDERLINE l JOIN ORDERHEADER h ON h.ORDERID = l.ORDERID
     WHERE l.TASKID = itaskid
     ORDER BY l.ORDERLINEID
     LIMIT 1;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    SELECT ORDERTYPEID INTO vordertypeid FROM ORDERTYPES WHERE ORDERTYPENO = 'WAV' ORDER BY ORDERTYPEID LIMIT 1;
    SELECT h.DESTNO INTO vdestno
      FROM ORDERHEADER h
     WHERE EXISTS (SELECT 1 FROM ORDERLINE l WHERE l.ORDERID = h.ORDERID AND l.TASKID = itaskid)
     ORDER BY h.ORDERID
     LIMIT 1;
    vorderid := nextval('GEN_ORDERID');
    vorderno := 'W' || vorderid::text;
    -- The key every path that creates an order takes for its number: an order of this
    -- number captured or imported at the same moment is seen once its transaction ends.
    PERFORM pg_advisory_xact_lock(hashtext('ORDERHEADER.ORDERNO:' || vorderno));
    IF EXISTS (SELECT 1 FROM ORDERHEADER WHERE ORDERNO = vorderno) THEN
        RAISE EXCEPTION 'Order No % already exists!', vorderno;
    END IF;
    INSERT INTO ORDERHEADER (ORDERID, CLIENTID, ORDERNO, ORDERSOURCE, PRIORITY, DUEDATE, ORDERTYPEID, CREATEUID,
                             DESTNO, STATUSID, EXPORTTRIGGER, CHECKMETHODID)
    VALUES (vorderid, vclientid, vorderno, 'Internal', 1, now(), vordertypeid, 0,
            vdestno, 1400, 'DESPATCH', 0);
    INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, ITEMATT1, ITEMATT2, QTYORDERED, QTYNW,
                           QTYAL, QTYPR, QTYPI, QTYPA, QTYPD, QTYCK, QTYDP, QTYSL, QTYCG, QTYCD, QTYCN, QTYSD,
                           QTYCA, QTYCM, CREATEDATE, CREATEUID, STATUSID)
    SELECT vorderid, row_number() OVER (ORDER BY l.ORDERLINEID), l.CUSTOMERID, l.PRODUCTID, l.ITEMATT1, l.ITEMATT2,
           l.QTYORDERED, l.QTYORDERED, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, now(), 0, 1400
      FROM ORDERLINE l
     WHERE l.TASKID = itaskid
     ORDER BY l.ORDERLINEID;
    UPDATE ORDERHEADER h SET LASTWAVEORDERID = vorderid
     WHERE EXISTS (SELECT 1 FROM ORDERLINE l WHERE l.ORDERID = h.ORDERID AND l.TASKID = itaskid);
END $$;
