-- Makes a wave order (order type 'WAV') of the lines reserved under a task: one new
-- line per product and customer with the reserved new quantity, and marks the source
-- orders with the wave order. Answers the new order's id.
CREATE OR REPLACE FUNCTION SP_CREATEWAVEORDER(TaskID integer)
RETURNS TABLE (WAVEORDERID integer)
LANGUAGE plpgsql
AS $$
DECLARE
    vtype   integer;
    vclient integer;
    vorder  integer;
BEGIN
    SELECT t.ORDERTYPEID INTO vtype FROM ORDERTYPES t WHERE t.ORDERTYPENO = 'WAV' ORDER BY t.ORDERTYPEID LIMIT 1;
    IF vtype IS NULL THEN
        RAISE EXCEPTION 'Ordertype "WAV" does not exist - please create one first';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM ORDERLINE l WHERE l.TASKID = SP_CREATEWAVEORDER.TaskID AND l.QTYNW > 0) THEN
        RAISE EXCEPTION 'No order lines are reserved under task %', SP_CREATEWAVEORDER.TaskID;
    END IF;
    -- The wave belongs to a client only when all its orders do.
    SELECT CASE WHEN count(DISTINCT h.CLIENTID) = 1 THEN min(h.CLIENTID) END INTO vclient
      FROM ORDERHEADER h
     WHERE h.ORDERID IN (SELECT l.ORDERID FROM ORDERLINE l WHERE l.TASKID = SP_CREATEWAVEORDER.TaskID AND l.QTYNW > 0);
    vorder := nextval('GEN_ORDERID');
    INSERT INTO ORDERHEADER (ORDERID, CLIENTID, ORDERNO, ORDERTYPEID, ORDERSOURCE, STATUSID, CREATEDATE, NOTE1)
    VALUES (vorder, vclient, 'WAV' || vorder, vtype, 'WAVE', 1400, localtimestamp, 'Wave of task ' || SP_CREATEWAVEORDER.TaskID);
    INSERT INTO ORDERLINE (ORDERLINEID, ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW)
    SELECT nextval('GEN_ORDERLINEID'), vorder, row_number() OVER (ORDER BY g.PRODUCTID, g.CUSTOMERID), g.CUSTOMERID,
           g.PRODUCTID, g.QTY, g.QTY
      FROM (SELECT l.PRODUCTID, l.CUSTOMERID, sum(l.QTYNW)::integer AS QTY
              FROM ORDERLINE l
             WHERE l.TASKID = SP_CREATEWAVEORDER.TaskID AND l.QTYNW > 0
             GROUP BY l.PRODUCTID, l.CUSTOMERID) g;
    UPDATE ORDERHEADER h SET LASTWAVEORDERID = vorder
     WHERE h.ORDERID IN (SELECT l.ORDERID FROM ORDERLINE l WHERE l.TASKID = SP_CREATEWAVEORDER.TaskID AND l.QTYNW > 0);
    WAVEORDERID := vorder;
    RETURN NEXT;
END;
$$;
