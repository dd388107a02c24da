-- Reserves an order's free lines with new quantity for an allocation task, with a
-- five-minute lease, as the desktop does it. The restriction is a jsonb object of the
-- row's values (clientid, customerid, itematt1, itematt2, departmentno, typeno,
-- styleno, colourdesc, sizedesc, skuno); a key present with null means "is null",
-- a key left out does not restrict. reserved answers how many lines were taken.
CREATE OR REPLACE PROCEDURE alloc_reservelines(taskid integer, orderid integer, restriction jsonb,
                                               INOUT reserved integer DEFAULT NULL)
LANGUAGE plpgsql
AS $$
DECLARE
    r jsonb := coalesce(restriction, '{}'::jsonb);
BEGIN
    UPDATE ORDERLINE ol
       SET TASKID = alloc_reservelines.taskid, ALLOCTIMEOUT = localtimestamp + interval '5 minutes',
           TASKQTYAL = 0, TASKQTYPR = 0, TASKQTYPD = 0, TASKFULLHU = 0, TASKFULLQTY = 0
      FROM ORDERLINE x
      LEFT JOIN CUSTOMERS cs ON cs.CUSTOMERID = x.CUSTOMERID
      LEFT JOIN PRODUCTMASTER pr ON pr.PRODUCTID = x.PRODUCTID
     WHERE ol.ORDERLINEID = x.ORDERLINEID
       AND x.ORDERID = alloc_reservelines.orderid
       AND x.QTYNW > 0
       AND (ol.TASKID IS NULL OR ol.ALLOCTIMEOUT IS NULL OR ol.ALLOCTIMEOUT <= localtimestamp)
       AND (NOT r ? 'clientid' OR cs.CLIENTID IS NOT DISTINCT FROM (r->>'clientid')::integer)
       AND (NOT r ? 'customerid' OR x.CUSTOMERID IS NOT DISTINCT FROM (r->>'customerid')::integer)
       AND (NOT r ? 'itematt1' OR x.ITEMATT1 IS NOT DISTINCT FROM r->>'itematt1')
       AND (NOT r ? 'itematt2' OR x.ITEMATT2 IS NOT DISTINCT FROM r->>'itematt2')
       AND (NOT r ? 'departmentno' OR pr.DEPARTMENTNO IS NOT DISTINCT FROM r->>'departmentno')
       AND (NOT r ? 'typeno' OR pr.TYPENO IS NOT DISTINCT FROM r->>'typeno')
       AND (NOT r ? 'styleno' OR pr.STYLENO IS NOT DISTINCT FROM r->>'styleno')
       AND (NOT r ? 'colourdesc' OR pr.COLOURDESC IS NOT DISTINCT FROM r->>'colourdesc')
       AND (NOT r ? 'sizedesc' OR pr.SIZEDESC IS NOT DISTINCT FROM r->>'sizedesc')
       AND (NOT r ? 'skuno' OR pr.SKUNO IS NOT DISTINCT FROM r->>'skuno');
    GET DIAGNOSTICS reserved = ROW_COUNT;
END;
$$;
